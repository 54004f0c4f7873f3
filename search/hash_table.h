// Transposition table and PV hash: entry layouts, buckets, store and probe
// rules, replacement and the age counter hashDate.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"
#include "parallel/hash_memory.h"

// Shared by every process of the engine byte for byte: the layouts are fixed.
struct TransEntry {
    uint32_t keyLow;    // low half of the position key
    uint16_t date;      // hashDate of the last store or hit
    Move move;          // best move known, 0 when none
    int16_t low;        // lower bound of the value
    int16_t high;       // upper bound of the value
    uint16_t reserved;  // 0 when created, never read
    uint8_t lowDepth;   // 0: no lower bound
    uint8_t highDepth;  // 0: no upper bound
};
static_assert(sizeof(TransEntry) == 16);
static_assert(offsetof(TransEntry, date) == 4 && offsetof(TransEntry, move) == 6);
static_assert(offsetof(TransEntry, low) == 8 && offsetof(TransEntry, high) == 10);
static_assert(offsetof(TransEntry, lowDepth) == 14 && offsetof(TransEntry, highDepth) == 15);

struct PvEntry {
    uint32_t keyLow;
    uint16_t date;
    Move move;
    int16_t value;          // exact value of the PV node
    int16_t singularBound;  // meaningful only when singularDepth != 0
    uint8_t depth;
    uint8_t singularDepth;  // 0: the best move was not found singular
    uint8_t unused[2];      // never written
    int32_t nodes;          // subtree size in units of 1,024 nodes
};
static_assert(sizeof(PvEntry) == 20);
static_assert(offsetof(PvEntry, value) == 8 && offsetof(PvEntry, singularBound) == 10);
static_assert(offsetof(PvEntry, depth) == 12 && offsetof(PvEntry, singularDepth) == 13);
static_assert(offsetof(PvEntry, nodes) == 16);

constexpr int BucketEntries = 4;
constexpr int MaxHashDepth = 127;  // depth of the stalemate stores
constexpr uint16_t HashDateLimit = 32768;

// Age of this process's stores; a larger date is newer.
extern uint16_t hashDate;

inline TransEntry* transBucket(uint64_t key) { return transTable + ((key >> 32) & hashMask); }
inline PvEntry* pvBucket(uint64_t key) { return pvTable + ((key >> 32) & pvHashMask); }
// A hint only: make-move and the null move call it for the child's key.
inline void prefetchTransBucket(uint64_t key) { __builtin_prefetch(transBucket(key), 1); }

// Direct probe for the searches: copies the matching transposition entry of
// the current position into entry and refreshes its date; false without a
// match. Other processes write the table at the same time, so callers get a
// copy, never a pointer into it.
bool probeTrans(TransEntry& entry);

void storeUpper(int value, int depth);
void storeLower(Move move, int value, int depth);
void storePv(Move move, int value, int depth, int singularBound, int singularDepth, int nodes);

// Whether the table decides a null-window node with bound beta at depth: on a
// cut, value (and move, 0 for an upper-bound cut) are set.
bool probeCut(int beta, int depth, int& value, Move& move);

// Copies the matching PV entry into entry and into the transposition table
// (storeLower then storeUpper); false without a match.
bool probePv(PvEntry& entry);

// Copies the first PV entry of key's bucket that matches it into entry, dates
// untouched (the root's look at a stored result); false without a match.
bool peekPv(uint64_t key, PvEntry& entry);

// The best stored move for key, dates untouched: of the matching transposition
// entries with a move the deepest (the deeper of its two bounds; first on
// ties), replaced by a matching PV entry with a move that is strictly deeper.
// 0 when there is none.
Move deepestStoredMove(uint64_t key);

// Start of a root search (atSetUp false) or set-up of a position (true, with
// the re-dating of both tables once the date passes HashDateLimit).
void advanceDate(bool atSetUp);
