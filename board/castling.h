// Castling of the current game: the king and rook squares of each right, and
// the tables derived from them when a position is set up, so that generation,
// the move tests and make-move read squares instead of testing the variant.
#pragma once

#include "board/position.h"
#include "board/tables.h"

// Right indexes: bit 1 << index of castleRights.
constexpr int WhiteKingSide = 0;
constexpr int BlackKingSide = 1;
constexpr int WhiteQueenSide = 2;
constexpr int BlackQueenSide = 3;
constexpr int castleIndex(int colour, bool queenSide) { return colour + (queenSide ? 2 : 0); }

// The squares a game's castling starts from. Rights that a position lacks keep
// the standard squares, so a standard game always has the standard tables.
struct CastlingSquares {
    uint8_t king[2];  // by colour
    uint8_t rook[4];  // by right index
    uint8_t unused[2];
    bool operator==(const CastlingSquares&) const = default;
};
static_assert(sizeof(CastlingSquares) == 8);  // it travels in the split-point snapshot
constexpr CastlingSquares StandardCastlingSquares = {{4, 60}, {7, 63, 0, 56}, {0, 0}};

// One right's move: the king goes from kingFrom to the g- or c-file, the rook
// from rookFrom to the f- or d-file.
struct CastlePath {
    Bitboard empty;    // squares the two pieces pass over or land on, those two excluded
    Bitboard safe;     // the king's origin, the squares it passes and its target
    Bitboard exposed;  // the square beyond a rook standing outside the king's target
                       // (b1 rook: a1); an enemy rook or queen there sees the target once the rook has gone
    uint8_t kingFrom, kingTo, rookFrom, rookTo;
};

extern CastlingSquares castlingSquares;
extern CastlePath castlePaths[4];
// Moving from or to a square clears the rights that need that square untouched.
extern uint8_t castleMask[64];

// The option "UCI_Chess960": castling rights name their rook, and castling
// moves are written as the king taking its own rook. Read when a position is set.
extern bool chess960Option;
// The current position was set with the option on (its castling move text).
extern bool chess960Position;

// The letter each right was read with, by right index ("K", "Q" or a rook's
// file in the colour's case), for writing the FEN back in the reader's notation.
extern char castleLetters[4];

// Rebuilds the paths and the mask for a game's squares.
void setCastlingSquares(const CastlingSquares& squares);

// The right a castling move uses: by its colour (the origin's rank) and its target's side.
inline int castleIndexOf(Move move) { return castleIndex(moveFrom(move) >= 56 ? Black : White, (move & 7) < 4); }

// True when the right's squares are empty but for the king and rook, none of
// the king's squares is attacked, and the rook's departure uncovers no attack
// on the king's target. The right itself is the caller's test.
template <int Us>
inline bool castlingPathClear(const CastlePath& path, Bitboard occ, Bitboard enemyAttacks) {
    constexpr int Them = Us ^ 1;
    return !(occ & path.empty) && !(enemyAttacks & path.safe) &&
           !(path.exposed & (board.bitboards[WhiteRook + Them] | board.bitboards[WhiteQueen + Them]));
}
