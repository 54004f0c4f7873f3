// Read-only tables built once at start-up: geometry masks, sliding attacks,
// hash keys, capture scores and the FEN letter map.
#pragma once

#include "board/types.h"

extern Bitboard fileMask[8];
extern Bitboard rankMask[8];

extern const uint64_t bishopMagic[64];
extern const uint64_t rookMagic[64];
extern uint8_t bishopShift[64];
extern uint8_t rookShift[64];
extern uint32_t bishopOffset[64];
extern uint32_t rookOffset[64];
extern Bitboard bishopMask[64];
extern Bitboard rookMask[64];
extern const Bitboard* sliderAttackTable;  // 107,648 entries: the compiled table, or this process's copy of it

extern Bitboard kingAttacks[64];
extern Bitboard knightAttacks[64];
extern Bitboard distanceTwo[64];
extern Bitboard knightTwoStep[64];
extern Bitboard pawnAttackTable[2][64];
extern Bitboard frontSpan[2][64];
extern Bitboard adjacentFilesAhead[2][64];
extern Bitboard orthoLines[64];
extern Bitboard diagLines[64];
extern Bitboard queenLines[64];
extern Bitboard centreDiagonal[64];
extern Bitboard between[64][64];
extern Bitboard line[64][64];

extern Bitboard ranksAbove[8];
extern Bitboard ranksBelow[8];
extern Bitboard filesRight[8];
extern Bitboard filesLeft[8];
extern Bitboard adjacentFiles[8];
extern Bitboard shelterFiles[3][8];

extern uint64_t sideKey;
extern uint64_t epKey[8];
extern uint64_t castleKey[16];
extern uint64_t pieceSquareKey[16][64];

extern int32_t captureScore[16][16];  // [attacker][victim]
extern uint8_t fenLetters[256];

// Builds every table of the engine that is not compiled in (the evaluation's too).
void initTables();

inline Bitboard bishopAttacks(int s, Bitboard occ) {
    return sliderAttackTable[bishopOffset[s] + (((occ & bishopMask[s]) * bishopMagic[s]) >> bishopShift[s])];
}
inline Bitboard rookAttacks(int s, Bitboard occ) {
    return sliderAttackTable[rookOffset[s] + (((occ & rookMask[s]) * rookMagic[s]) >> rookShift[s])];
}
inline Bitboard queenAttacks(int s, Bitboard occ) { return bishopAttacks(s, occ) | rookAttacks(s, occ); }
