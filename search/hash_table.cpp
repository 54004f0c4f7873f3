// Store and probe rules of the transposition table and the PV hash, the
// replacement rule and the life of hashDate.
#include "search/hash_table.h"

#include <algorithm>
#include <climits>

uint16_t hashDate = 0;

namespace {

inline uint32_t keyLowOf(uint64_t key) { return static_cast<uint32_t>(key); }

// Mate scores count plies from the root; the tables keep them counted from
// the stored node, so that a position reached by a shorter or longer path, or
// in a later search, reads the distance to its own mate and not another's.
inline int nodePly() { return static_cast<int>(currentState - stateStack); }
inline int16_t toStored(int value) {
    const int ply = nodePly();
    if (value > MateBound) value = std::min(value + ply, MateScore);
    else if (value < -MateBound) value = std::max(value - ply, -MateScore);
    return static_cast<int16_t>(value);
}
inline int16_t fromStored(int value) {
    const int ply = nodePly();
    if (value > MateBound) return static_cast<int16_t>(value - ply);
    if (value < -MateBound) return static_cast<int16_t>(value + ply);
    return static_cast<int16_t>(value);
}

// The matching entry of the bucket with its date refreshed, or nullptr.
template <typename Entry>
Entry* matchingEntry(Entry* bucket, uint32_t keyLow) {
    for (int i = 0; i < BucketEntries; ++i)
        if (bucket[i].keyLow == keyLow) {
            // Only a date that changes is written: the processes share the
            // table, and a store of the same date would still take the line
            // from every other processor's cache.
            if (bucket[i].date != hashDate) bucket[i].date = hashDate;
            return bucket + i;
        }
    return nullptr;
}

// The matching entry (date refreshed), or nullptr with victim set to the
// entry that a new one replaces: smallest depth + 8 x date, first on ties.
// The victim is looked for only on a miss: a probe that hits needs none.
template <typename Entry, typename Score>
Entry* findEntry(Entry* bucket, uint32_t keyLow, Entry*& victim, Score score) {
    if (Entry* e = matchingEntry(bucket, keyLow)) return e;
    int lowest = INT_MAX;
    victim = bucket;
    for (int i = 0; i < BucketEntries; ++i) {
        int s = score(bucket[i]);
        if (s < lowest) {
            lowest = s;
            victim = bucket + i;
        }
    }
    return nullptr;
}

TransEntry* findTrans(uint64_t key, TransEntry*& victim) {
    transTableZero = false;  // a hit refreshes a date, a store writes
    return findEntry(transBucket(key), keyLowOf(key), victim, [](const TransEntry& e) {
        return std::max(e.lowDepth, e.highDepth) + 8 * e.date;
    });
}

PvEntry* findPv(uint64_t key, PvEntry*& victim) {
    pvTableZero = false;
    return findEntry(pvBucket(key), keyLowOf(key), victim,
                     [](const PvEntry& e) { return e.depth + 8 * e.date; });
}

}  // namespace

bool probeTrans(TransEntry& entry) {
    transTableZero = false;  // a hit refreshes a date
    const uint64_t key = currentState->key;
    const TransEntry* e = matchingEntry(transBucket(key), keyLowOf(key));
    if (!e) return false;
    entry = *e;
    entry.low = fromStored(entry.low);
    entry.high = fromStored(entry.high);
    return true;
}

void storeUpper(int value, int depth) {
    value = toStored(value);
    uint64_t key = currentState->key;
    TransEntry* victim;
    TransEntry* e = findTrans(key, victim);
    int16_t v = static_cast<int16_t>(value);
    uint8_t d = static_cast<uint8_t>(depth);
    if (e) {
        if (depth > e->highDepth || (depth == e->highDepth && value < e->high)) {
            if (e->low <= value) {
                e->highDepth = d;
                e->high = v;
            } else if (e->lowDepth < depth) {  // the new bound is deeper than the lower bound above it
                e->highDepth = d;
                e->high = v;
                e->low = v;
            }
        }
        return;
    }
    *victim = TransEntry{keyLowOf(key), hashDate, 0, 0, v, 0, 0, d};
}

void storeLower(Move move, int value, int depth) {
    value = toStored(value);
    uint64_t key = currentState->key;
    TransEntry* victim;
    TransEntry* e = findTrans(key, victim);
    int16_t v = static_cast<int16_t>(value);
    uint8_t d = static_cast<uint8_t>(depth);
    if (e) {
        if (depth > e->lowDepth || (depth == e->lowDepth && value > e->low)) {
            if (move != 0) e->move = move;
            if (e->high >= value) {
                e->lowDepth = d;
                e->low = v;
            } else if (e->highDepth < depth) {
                e->lowDepth = d;
                e->low = v;
                e->high = v;
            }
        } else if (e->move == 0) {
            e->move = move;
        }
        return;
    }
    *victim = TransEntry{keyLowOf(key), hashDate, move, v, 0, 0, d, 0};
}

void storePv(Move move, int value, int depth, int singularBound, int singularDepth, int nodes) {
    value = toStored(value);
    singularBound = toStored(singularBound);
    uint64_t key = currentState->key;
    PvEntry* victim;
    PvEntry* e = findPv(key, victim);
    if (e) {
        // Unsigned sum: a wrap of the subtree size must not be undefined behaviour.
        e->nodes = static_cast<int32_t>(static_cast<uint32_t>(e->nodes) + static_cast<uint32_t>(nodes));
        if (e->depth > depth) return;
        e->depth = static_cast<uint8_t>(depth);
        e->move = move;
        e->value = static_cast<int16_t>(value);
        if (singularDepth != 0) {
            e->singularBound = static_cast<int16_t>(singularBound);
            e->singularDepth = static_cast<uint8_t>(singularDepth);
        }
        return;
    }
    victim->keyLow = keyLowOf(key);
    victim->date = hashDate;
    victim->move = move;
    victim->value = static_cast<int16_t>(value);
    victim->singularBound = static_cast<int16_t>(singularBound);
    victim->depth = static_cast<uint8_t>(depth);
    victim->singularDepth = static_cast<uint8_t>(singularDepth);
    victim->nodes = nodes;
}

bool probeCut(int beta, int depth, int& value, Move& move) {
    TransEntry e;
    if (!probeTrans(e)) return false;
    if (e.high < beta && e.highDepth >= depth) {
        value = e.high;
        move = 0;
        return true;
    }
    if (e.low >= beta && e.lowDepth >= depth) {
        value = e.low;
        move = e.move;
        return true;
    }
    return false;
}

bool probePv(PvEntry& entry) {
    pvTableZero = false;
    const uint64_t key = currentState->key;
    const PvEntry* e = matchingEntry(pvBucket(key), keyLowOf(key));
    if (!e) return false;
    entry = *e;
    entry.value = fromStored(entry.value);
    entry.singularBound = fromStored(entry.singularBound);
    storeLower(entry.move, entry.value, entry.depth);
    storeUpper(entry.value, entry.depth);
    return true;
}

bool peekPv(uint64_t key, PvEntry& entry) {
    const PvEntry* bucket = pvBucket(key);
    for (int i = 0; i < BucketEntries; ++i) {
        const PvEntry e = bucket[i];
        if (e.keyLow == keyLowOf(key)) {
            entry = e;
            entry.value = fromStored(entry.value);
            entry.singularBound = fromStored(entry.singularBound);
            return true;
        }
    }
    return false;
}

Move deepestStoredMove(uint64_t key) {
    Move move = 0;
    int depth = -1;
    const TransEntry* trans = transBucket(key);
    for (int i = 0; i < BucketEntries; ++i) {
        const TransEntry e = trans[i];
        if (e.keyLow != keyLowOf(key) || e.move == 0) continue;
        const int d = std::max(e.lowDepth, e.highDepth);
        if (d > depth) depth = d, move = e.move;
    }
    const PvEntry* pv = pvBucket(key);
    for (int i = 0; i < BucketEntries; ++i) {
        const PvEntry e = pv[i];
        if (e.keyLow != keyLowOf(key) || e.move == 0) continue;
        if (e.depth > depth) depth = e.depth, move = e.move;
    }
    return move;
}

void advanceDate(bool atSetUp) {
    // The root takes the same wrap test, so the u16 never wraps past 65,535.
    ++hashDate;
    // Every search starts here, the children's too: the tables get written.
    if (!atSetUp) transTableZero = pvTableZero = false;
    if (hashDate <= HashDateLimit) return;
    hashDate = 2;
    transTableZero = pvTableZero = false;
    for (uint64_t i = 0; i < transTableEntries; ++i) transTable[i].date = 1;
    for (uint64_t i = 0; i < pvTableEntries; ++i) pvTable[i].date = 1;
}
