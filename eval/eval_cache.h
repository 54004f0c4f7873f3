// The evaluation cache: the results of recent full evaluations by position
// key, per process. A position met again (captures taken in another order, a
// transposition) copies its results instead of computing them.
#pragma once

#include <cstdint>

#include "board/types.h"

// Every field of the position's record that an evaluation writes, but the
// pawn attack sets (two shifts each from the board).
struct alignas(64) EvalCacheEntry {
    uint64_t key;  // position key; 0 in an unused entry
    Bitboard attacks[2];
    Bitboard threatened;
    Bitboard passedPawns;
    Bitboard whiteKingBlockers;
    Bitboard blackKingBlockers;
    int16_t evaluation;  // side to move's point of view
    uint8_t kingAttackers[2];
    uint32_t unused;
};
static_assert(sizeof(EvalCacheEntry) == 64, "an entry is one cache line");

// One huge page of entries.
constexpr int EvalCacheEntries = 1 << 15;

// Zero at process start, never cleared: an entry is a pure function of its key.
extern EvalCacheEntry* const evalCache;
// Makes its pages present before the process's first search (see commitPawnHash).
void commitEvalCache();
// Empties every entry (for the tests that compare fresh evaluations).
void clearEvalCache();

inline EvalCacheEntry* evalCacheSlot(uint64_t key) { return &evalCache[key & (EvalCacheEntries - 1)]; }
