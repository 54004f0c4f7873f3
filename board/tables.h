// Read-only tables: geometry masks, sliding attacks, hash keys, capture
// scores and the FEN letter map, all but a few offsets computed by the
// compiler or the build.
#pragma once

#include <array>

#include "board/types.h"

using SquareBoards = std::array<Bitboard, 64>;
using FileBoards = std::array<Bitboard, 8>;

extern Bitboard fileMask[8];
extern Bitboard rankMask[8];

extern const uint64_t bishopMagic[64];
extern const uint64_t rookMagic[64];
extern uint8_t bishopShift[64];
extern uint8_t rookShift[64];
extern uint32_t bishopOffset[64];
extern uint32_t rookOffset[64];
extern const SquareBoards bishopMask;
extern const SquareBoards rookMask;
extern const Bitboard* sliderAttackTable;  // 107,648 entries: the compiled table, or this process's copy of it

extern const SquareBoards kingAttacks;
extern const SquareBoards knightAttacks;
extern const SquareBoards distanceTwo;
extern const SquareBoards knightTwoStep;
extern const std::array<SquareBoards, 2> pawnAttackTable;
extern const std::array<SquareBoards, 2> frontSpan;
extern const std::array<SquareBoards, 2> adjacentFilesAhead;
extern const SquareBoards orthoLines;
extern const SquareBoards diagLines;
extern const SquareBoards queenLines;
extern const SquareBoards centreDiagonal;
extern const std::array<SquareBoards, 64> between;
extern const std::array<SquareBoards, 64> line;

extern const FileBoards ranksAbove;
extern const FileBoards ranksBelow;
extern const FileBoards filesRight;
extern const FileBoards filesLeft;
extern const FileBoards adjacentFiles;
extern const std::array<FileBoards, 3> shelterFiles;

extern const uint64_t sideKey;
extern const std::array<uint64_t, 8> epKey;
extern const std::array<uint64_t, 16> castleKey;
extern const std::array<std::array<uint64_t, 64>, 16> pieceSquareKey;

extern const std::array<std::array<int32_t, 16>, 16> captureScore;  // [attacker][victim]
extern const std::array<uint8_t, 256> fenLetters;

// Builds every table of the engine that is not compiled in (the evaluation's too).
void initTables();

inline Bitboard bishopAttacks(int s, Bitboard occ) {
    return sliderAttackTable[bishopOffset[s] + (((occ & bishopMask[s]) * bishopMagic[s]) >> bishopShift[s])];
}
inline Bitboard rookAttacks(int s, Bitboard occ) {
    return sliderAttackTable[rookOffset[s] + (((occ & rookMask[s]) * rookMagic[s]) >> rookShift[s])];
}
inline Bitboard queenAttacks(int s, Bitboard occ) { return bishopAttacks(s, occ) | rookAttacks(s, occ); }
