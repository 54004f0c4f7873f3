// Position indices of the table files: the squares of a position, reduced by
// the board's symmetries, as one number in a table's range.
#pragma once

#include <cstdint>

constexpr int TbMaxPieces = 7;
constexpr uint64_t TbBadIndex = ~uint64_t(0);

// How one table (one side to move, one leading-pawn file) numbers its positions.
struct TbEncoding {
    uint8_t pieces[TbMaxPieces];  // piece codes in index order: type 1..6, +8 for the table's black
    uint8_t norm[TbMaxPieces];    // at the first piece of each group: the group's size
    uint64_t factor[TbMaxPieces]; // at the first piece of each group: its weight in the index
    uint64_t size;                // the number of indices
};

// Builds the index tables once (binomials, the pawn and king-pair orders).
void initTbIndexTables();

// Groups and weights of a pawnless table whose leading group (3 unique pieces,
// or the 2 kings) has the given size; pieces must be set. False when order
// does not place every group.
bool setUpPieceEncoding(TbEncoding& e, int num, int leading, int order);
// The same for a table with pawns, for the leading pawn's file (0..3).
bool setUpPawnEncoding(TbEncoding& e, int num, int leadPawns, int otherPawns, int order, int order2, int file);

// Index of the squares (in e.pieces order; reordered in place). TbBadIndex
// when the squares are no position of the table.
uint64_t pieceIndex(const TbEncoding& e, int num, int leading, int* squares);
// Moves the leading pawn, the one the file order puts first, to squares[0]
// and returns its file folded to 0..3.
int leadingPawnFile(int* squares, int leadPawns);
uint64_t pawnIndex(const TbEncoding& e, int num, int leadPawns, int otherPawns, int* squares);
