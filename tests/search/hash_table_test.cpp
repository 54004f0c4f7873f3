// Transposition table and PV hash: bound rules, replacement, dates, the PV
// copy into the table, and the hash memory's sizing and reallocation.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/engine_state.h"
#include "search/hash_table.h"
#include "tests/search/search_fixture.h"

namespace {

// The high half, 0x12345678, selects the bucket and the low half, 0x0000AAAA, is the check word
// kept in keyLow, so a test can vary either one alone. The low half is not zero, so a cleared
// entry cannot pass for a match.
constexpr uint64_t KeyA = 0x12345678'0000AAAAULL;
constexpr Move M1 = makeMoveCode(12, 28);
constexpr Move M2 = makeMoveCode(6, 21);

// Same bucket as KeyA (same high half), different check word.
constexpr uint64_t sameBucket(uint32_t low) { return (KeyA & 0xFFFFFFFF00000000ULL) | low; }

// One private hash of 65536 entries serves the whole suite, and clearing it before each test keeps
// the tests independent. The store and probe calls take their key from currentState, so a test
// changes position just by assigning another key.
class HashTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Read before the private hash is installed, so that the teardown knows what the suite
        // found at its start.
        wasAllocated = hashAllocated;
        usePrivateHash(65536);
    }
    static void TearDownTestSuite() {
        releasePrivateHash();
        if (wasAllocated) allocateHash();
    }
    static inline bool wasAllocated = false;
    void SetUp() override {
        clearHash();
        // Element 0 is ply 0, where mate scores need no shift between the node and the root.
        currentState = &stateStack[0];
        currentState->key = KeyA;
    }
    // Scans the bucket directly because transEntry would refresh the date and hand back a copy.
    // The pointer returned here leads into the table, so later stores show through it. A key with
    // a zero low half would match an empty entry.
    static TransEntry* entryOf(uint64_t key) {
        TransEntry* bucket = transBucket(key);
        for (int i = 0; i < BucketEntries; ++i)
            if (bucket[i].keyLow == static_cast<uint32_t>(key)) return bucket + i;
        return nullptr;
    }
};

struct Op {
    bool lower;
    Move move;
    int value;
    int depth;
};
struct BoundCase {
    const char* name;
    // The list refers to a backing array that lives as long as the cases array it is initialised
    // in, so a BoundCase must not be copied out to outlive that array.
    std::initializer_list<Op> ops;
    Move move;
    // Expected contents after the operations. A depth of 0 goes with a bound that was never
    // stored.
    int low, high, lowDepth, highDepth;
};

Op lower(Move m, int v, int d) { return {true, m, v, d}; }
// An upper bound brings no move, since storeUpper takes none.
Op upper(int v, int d) { return {false, 0, v, d}; }

// When a new bound contradicts the opposite one, the greater depth wins and a tie keeps the old
// bound. After lower 50 at depth 6, upper 40 at depth 6 is dropped, but upper 40 at depth 8 pulls
// low down to 40 while lowDepth stays 6. A lower bound that is refused still supplies its move if
// the entry has none.
TEST_F(HashTableTest, BoundRulesOnOneEntry) {
    // In some rows high equals low although highDepth is 0. A second lower bound on a matching
    // entry lifts a smaller high to the new low: 30, then 31 at depth 6, gives 31 and 31. A store
    // into a fresh entry leaves the other value at 0, as "fresh lower" shows.
    const BoundCase cases[] = {
        {"fresh upper", {upper(40, 4)}, 0, 0, 40, 0, 4},
        {"fresh lower", {lower(M1, -20, 6)}, M1, -20, 0, 6, 0},
        {"upper below deeper lower", {lower(M1, 50, 6), upper(40, 4)}, M1, 50, 0, 6, 0},
        {"upper below shallower lower", {lower(M1, 50, 6), upper(40, 8)}, M1, 40, 40, 6, 8},
        {"upper below lower of equal depth", {lower(M1, 50, 6), upper(40, 6)}, M1, 50, 0, 6, 0},
        {"upper same depth lower value", {upper(40, 6), upper(30, 6)}, 0, 0, 30, 0, 6},
        {"upper same depth higher value", {upper(40, 6), upper(50, 6)}, 0, 0, 40, 0, 6},
        {"upper shallower", {upper(40, 6), upper(10, 4)}, 0, 0, 40, 0, 6},
        {"lower same depth same value", {lower(M1, 30, 6), lower(M2, 30, 6)}, M1, 30, 0, 6, 0},
        {"lower same depth higher value", {lower(M1, 30, 6), lower(M2, 31, 6)}, M2, 31, 31, 6, 0},
        {"zero move keeps the move", {lower(M1, 30, 6), lower(0, 30, 8)}, M1, 30, 30, 8, 0},
        {"shallower lower keeps a move", {lower(M1, 30, 8), lower(M2, 40, 6)}, M1, 30, 0, 8, 0},
        {"shallower lower fills no move", {lower(0, 30, 8), lower(M2, 40, 6)}, M2, 30, 0, 8, 0},
        {"lower above deeper upper", {upper(20, 6), lower(M1, 30, 4)}, M1, 0, 20, 0, 6},
        {"lower above upper of equal depth", {upper(20, 6), lower(M1, 30, 6)}, M1, 0, 20, 0, 6},
        {"lower above shallower upper", {upper(20, 4), lower(M1, 30, 6)}, M1, 30, 30, 6, 4},
        {"both bounds", {lower(M1, 10, 6), upper(25, 8)}, M1, 10, 25, 6, 8},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearHash();
        for (const Op& op : c.ops) {
            if (op.lower) storeLower(op.move, op.value, op.depth);
            else storeUpper(op.value, op.depth);
        }
        TransEntry* e = entryOf(KeyA);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->move, c.move);
        EXPECT_EQ(e->low, c.low);
        EXPECT_EQ(e->high, c.high);
        EXPECT_EQ(e->lowDepth, c.lowDepth);
        EXPECT_EQ(e->highDepth, c.highDepth);
        EXPECT_EQ(e->reserved, 0);
    }
}

TEST_F(HashTableTest, EveryMatchRefreshesTheDate) {
    hashDate = 5;
    storeLower(M1, 50, 6);
    TransEntry* e = entryOf(KeyA);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->date, 5);

    hashDate = 7;
    // Upper 40 at depth 4 contradicts the lower bound 50 at depth 6 and loses on depth, so the
    // date is all that moves.
    storeUpper(40, 4);  // changes no bound
    EXPECT_EQ(e->date, 7);
    EXPECT_EQ(e->low, 50);
    hashDate = 9;
    const std::optional<TransEntry> found = transEntry();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->date, 9);  // the copy is taken after the refresh
    EXPECT_EQ(e->date, 9);
    hashDate = 11;
    int value;
    Move move;
    // Low is 50, short of beta 1000, and there is no upper bound, so nothing can cut.
    probeCut(1000, 1, value, move);  // a match without a cut
    EXPECT_EQ(e->date, 11);

    currentState->key = sameBucket(0xBEEF);
    EXPECT_FALSE(transEntry());
}

// The expected victims fit a score of 8 x date + the deeper bound, lowest score out and the first
// slot on ties. In the third case slot 1 scores 72 + 10 = 82 against 83 for slot 0 and goes; one
// more depth makes it 83 and slot 0 goes instead.
TEST_F(HashTableTest, ReplacementTakesOldAndShallowEntriesFirst) {
    struct Slot {
        uint16_t date;
        uint8_t lowDepth, highDepth;
    };
    struct Case {
        const char* name;
        Slot slots[4];
        int victim;
    };
    const Case cases[] = {
        {"current date: smallest depth", {{10, 6, 0}, {10, 0, 4}, {10, 8, 8}, {10, 4, 0}}, 1},
        {"deeper of the two bounds counts", {{10, 2, 9}, {10, 8, 1}, {10, 9, 3}, {10, 5, 8}}, 1},
        {"older date, 7 deeper", {{10, 3, 0}, {9, 10, 0}, {10, 5, 0}, {10, 4, 0}}, 1},
        {"older date, 8 deeper: tie, first wins", {{10, 3, 0}, {9, 11, 0}, {10, 5, 0}, {10, 4, 0}}, 0},
        {"older date, 9 deeper", {{10, 3, 0}, {9, 12, 0}, {10, 5, 0}, {10, 4, 0}}, 0},
        {"empty entry", {{10, 3, 0}, {10, 5, 0}, {0, 0, 0}, {10, 1, 0}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearHash();
        // Must come after clearHash, which sets the date back to 1.
        hashDate = 10;
        TransEntry* bucket = transBucket(KeyA);
        for (int i = 0; i < 4; ++i) {
            bucket[i] = TransEntry{};
            // None of these check words equals the low half of KeyA, so the store finds no match
            // and has to replace an entry.
            bucket[i].keyLow = 0x100 + i;
            bucket[i].date = c.slots[i].date;
            bucket[i].lowDepth = c.slots[i].lowDepth;
            bucket[i].highDepth = c.slots[i].highDepth;
            bucket[i].move = M2;
        }
        // Depth 2 is shallower than most of the victims: a new position gets its slot without
        // having to beat the depth stored there.
        storeLower(M1, 77, 2);
        for (int i = 0; i < 4; ++i) {
            bool replaced = i == c.victim;
            EXPECT_EQ(bucket[i].keyLow == static_cast<uint32_t>(KeyA), replaced) << "slot " << i;
        }
        TransEntry& v = bucket[c.victim];
        EXPECT_EQ(v.date, 10);
        EXPECT_EQ(v.move, M1);
        EXPECT_EQ(v.low, 77);
        EXPECT_EQ(v.lowDepth, 2);
        // The victim's old bounds must not survive under the new key. In the first case slot 1
        // held an upper bound of depth 4.
        EXPECT_EQ(v.highDepth, 0);
        EXPECT_EQ(v.high, 0);
    }
}

// Duplicates of one key are written by hand here. The lookup stops at slot 1 although slot 3 holds
// the higher value.
TEST_F(HashTableTest, FirstMatchInTheBucketIsUsed) {
    TransEntry* bucket = transBucket(KeyA);
    bucket[1] = TransEntry{static_cast<uint32_t>(KeyA), 1, M1, 5, 0, 0, 3, 0};
    bucket[3] = TransEntry{static_cast<uint32_t>(KeyA), 1, M2, 9, 0, 0, 3, 0};
    const std::optional<TransEntry> found = transEntry();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->move, M1);
}

TEST_F(HashTableTest, BucketIndexUsesTheHighHalfOfTheKey) {
    // Subtracting 4 from a power of two gives a mask that also clears the two lowest bits, so an
    // index is always the start of a four-entry bucket. 0xFFFF gives 65532, and 0x00010003 gives 0
    // because its high bit falls outside the mask and its low bits are cleared.
    EXPECT_EQ(hashMask, 65536u - 4);
    EXPECT_EQ(transBucket(0x0000FFFF'00000000ULL), transTable + 65532);
    EXPECT_EQ(transBucket(0x00010003'FFFFFFFFULL), transTable + 0);
    EXPECT_EQ(pvHashMask, 0xFFFFCu);
    EXPECT_EQ(pvBucket(0xFFFFFFFF'00000000ULL), pvTable + 0xFFFFC);
}

// The looks of the root and of the PV walk: copies, and no date refreshed.
TEST_F(HashTableTest, PeeksCopyWithoutRefreshingDates) {
    hashDate = 6;
    PvEntry* pv = pvBucket(KeyA);
    pv[0] = PvEntry{};
    // A check word of 0x77 makes slot 0 an occupied entry of another position, which the peek has
    // to pass over.
    pv[0].keyLow = sameBucket(0x77) & 0xFFFFFFFF;
    pv[1] = PvEntry{static_cast<uint32_t>(KeyA), 2, M1, 25, 0, 10, 0, {}, 0};
    pv[2] = PvEntry{static_cast<uint32_t>(KeyA), 2, M2, 30, 0, 12, 0, {}, 0};
    PvEntry found;
    ASSERT_TRUE(peekPv(KeyA, found));
    EXPECT_EQ(found.move, M1);  // the first match
    EXPECT_EQ(pv[1].date, 2);
    EXPECT_FALSE(peekPv(sameBucket(0xBEEF), found));

    // The deepest transposition move (deeper of its bounds, first on ties) ...
    TransEntry* trans = transBucket(KeyA);
    // Moves different from M1 and M2, so the result tells which table and slot it came from.
    const Move m3 = makeMoveCode(1, 18), m4 = makeMoveCode(62, 45);
    // The last two numbers are the depths: 4 and 9 count as 9, the same as 9 and 3 in slot 2, so
    // slot 0 wins the tie. Slot 1 reaches 20 but has no move to offer.
    trans[0] = TransEntry{static_cast<uint32_t>(KeyA), 2, m3, 0, 0, 0, 4, 9};
    trans[1] = TransEntry{static_cast<uint32_t>(KeyA), 2, 0, 0, 0, 0, 20, 0};  // no move
    trans[2] = TransEntry{static_cast<uint32_t>(KeyA), 2, m4, 0, 0, 0, 9, 3};
    // Unlinks the PV entries made above, so that the transposition table alone decides the next
    // result.
    for (int i = 0; i < BucketEntries; ++i) pv[i].keyLow = 0;
    EXPECT_EQ(deepestStoredMove(KeyA), m3);
    // ... gives way only to a strictly deeper PV entry with a move.
    pv[3] = PvEntry{static_cast<uint32_t>(KeyA), 2, M1, 0, 0, 9, 0, {}, 0};
    EXPECT_EQ(deepestStoredMove(KeyA), m3);
    pv[3].depth = 10;
    EXPECT_EQ(deepestStoredMove(KeyA), M1);
    // Still at depth 10, but without a move the PV entry no longer counts and the transposition
    // move returns.
    pv[3].move = 0;
    EXPECT_EQ(deepestStoredMove(KeyA), m3);
    EXPECT_EQ(deepestStoredMove(sameBucket(0xBEEF)), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(trans[i].date, 2);
}

TEST_F(HashTableTest, PvStoreRules) {
    hashDate = 3;
    // The arguments after the move are value, depth, singular bound, singular depth and nodes.
    storePv(M1, 25, 10, 17, 8, 40);
    PvEntry* e = pvBucket(KeyA);
    ASSERT_EQ(e->keyLow, static_cast<uint32_t>(KeyA));
    EXPECT_EQ(e->date, 3);
    EXPECT_EQ(e->move, M1);
    EXPECT_EQ(e->value, 25);
    EXPECT_EQ(e->depth, 10);
    EXPECT_EQ(e->singularBound, 17);
    EXPECT_EQ(e->singularDepth, 8);
    EXPECT_EQ(e->nodes, 40);

    hashDate = 4;
    // Nodes add up over stores of the same position, 40 + 2 = 42, even when the result itself is
    // refused as too shallow.
    storePv(M2, -5, 8, 0, 0, 2);  // shallower: only nodes and date
    EXPECT_EQ(e->date, 4);
    EXPECT_EQ(e->nodes, 42);
    EXPECT_EQ(e->move, M1);
    EXPECT_EQ(e->value, 25);
    EXPECT_EQ(e->depth, 10);

    // A singular depth of 0 means no singular result, so the 99 is ignored and 17 at depth 8
    // remains.
    storePv(M2, -5, 10, 99, 0, 1);  // as deep, not singular: the singular result stays
    EXPECT_EQ(e->nodes, 43);
    EXPECT_EQ(e->move, M2);
    EXPECT_EQ(e->value, -5);
    EXPECT_EQ(e->singularBound, 17);
    EXPECT_EQ(e->singularDepth, 8);

    storePv(M1, 30, 12, -40, 12, 0);
    EXPECT_EQ(e->depth, 12);
    EXPECT_EQ(e->singularBound, -40);
    EXPECT_EQ(e->singularDepth, 12);
}

// PV entries are scored as 8 x date + depth, so slot 1 with date 9 and depth 11 has 72 + 11 = 83.
TEST_F(HashTableTest, PvReplacementByDepthAndDate) {
    hashDate = 10;
    PvEntry* bucket = pvBucket(KeyA);
    const uint16_t dates[4] = {10, 9, 10, 10};
    const uint8_t depths[4] = {3, 11, 5, 2};  // scores 83, 83, 85, 82
    for (int i = 0; i < 4; ++i) {
        bucket[i] = PvEntry{};
        bucket[i].keyLow = 0x200 + i;
        bucket[i].date = dates[i];
        bucket[i].depth = depths[i];
    }
    storePv(M1, 1, 1, 0, 0, 0);
    EXPECT_EQ(bucket[3].keyLow, static_cast<uint32_t>(KeyA));
    // Lifts the entry just stored to 80 + 9 = 89. Otherwise, at depth 1, it would be the weakest
    // again and the tie between slots 0 and 1 would not be tested.
    bucket[3].date = 10;
    bucket[3].depth = 9;
    currentState->key = sameBucket(0x999);
    storePv(M1, 1, 1, 0, 0, 0);  // 83 against 83: the first one goes
    EXPECT_EQ(bucket[0].keyLow, 0x999u);
}

// The entry says the value is at least 30 to depth 6 and at most 50 to depth 8. An upper bound
// cuts only when strictly below beta, so beta 60 gives 50 and beta 50 gives nothing; a lower bound
// cuts when it reaches beta, so 30 is enough for beta 30. The bound used must be at least as deep
// as the request.
TEST_F(HashTableTest, ProbeCutDecidesByBoundAndDepth) {
    storeLower(M1, 30, 6);
    storeUpper(50, 8);
    struct Case {
        int beta, depth;
        bool cut;
        int value;
        Move move;
    } const cases[] = {
        {60, 8, true, 50, 0}, {60, 9, false, 0, 0}, {30, 6, true, 30, M1},
        {30, 7, false, 0, 0}, {40, 4, false, 0, 0}, {50, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "beta " << c.beta << " depth " << c.depth);
        int value = -1;
        // Starting values that differ from the expected ones, so a cut has to write both outputs.
        // They are not checked when there is no cut.
        Move move = 0xFFFF;
        ASSERT_EQ(probeCut(c.beta, c.depth, value, move), c.cut);
        if (c.cut) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(move, c.move);
        }
    }
    currentState->key = sameBucket(0x4242);
    int value;
    Move move;
    // Even the lowest beta at depth 0 gives no cut when the key is not in the bucket.
    EXPECT_FALSE(probeCut(-30000, 0, value, move));
}

TEST_F(HashTableTest, PvProbeCopiesTheEntryIntoTheTable) {
    hashDate = 2;
    storePv(M1, 25, 10, 0, 0, 7);
    hashDate = 3;
    // Storing in the PV hash does not touch the transposition table; the copy is made by the probe
    // below.
    ASSERT_EQ(entryOf(KeyA), nullptr);
    PvEntry found{};
    ASSERT_TRUE(probePv(found));
    EXPECT_EQ(found.move, M1);
    EXPECT_EQ(found.value, 25);
    EXPECT_EQ(found.depth, 10);
    EXPECT_EQ(pvBucket(KeyA)->date, 3);
    TransEntry* e = entryOf(KeyA);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->move, M1);
    // A PV value is exact, so it becomes both the lower and the upper bound at the PV depth.
    EXPECT_EQ(e->low, 25);
    EXPECT_EQ(e->high, 25);
    EXPECT_EQ(e->lowDepth, 10);
    EXPECT_EQ(e->highDepth, 10);

    currentState->key = sameBucket(0x77);
    EXPECT_FALSE(probePv(found));
    // A failed probe must not leave an entry behind for the missing position.
    EXPECT_EQ(entryOf(sameBucket(0x77)), nullptr);
}

// Dates run up to 32768. The next advance sets the date of all entries in both tables to 1 and
// continues at 2, so old entries stay older than new ones.
TEST_F(HashTableTest, DateAdvanceAndWrap) {
    hashDate = 5;
    advanceDate(false);
    EXPECT_EQ(hashDate, 6);
    advanceDate(true);
    EXPECT_EQ(hashDate, 7);

    // Leave entries with various dates at both ends of both tables.
    transTable[0].date = 30000;
    transTable[transTableEntries - 1].date = 32768;
    pvTable[0].date = 12;
    pvTable[pvTableEntries - 1].date = 32000;
    hashDate = 32767;
    advanceDate(true);
    EXPECT_EQ(hashDate, 32768);
    EXPECT_EQ(transTable[0].date, 30000);
    advanceDate(true);
    EXPECT_EQ(hashDate, 2);
    EXPECT_EQ(transTable[0].date, 1);
    // This entry was never stored to, so empty entries are re-dated as well.
    EXPECT_EQ(transTable[1].date, 1);
    EXPECT_EQ(transTable[transTableEntries - 1].date, 1);
    EXPECT_EQ(pvTable[0].date, 1);
    EXPECT_EQ(pvTable[pvTableEntries - 1].date, 1);

    // A store after the wrap is newer than every re-dated entry.
    storeLower(M1, 5, 2);
    EXPECT_EQ(entryOf(KeyA)->date, 2);
}

TEST_F(HashTableTest, ClearingZeroesBothTablesAndRestartsTheDate) {
    hashDate = 900;
    storeLower(M1, 5, 2);
    storePv(M1, 5, 2, 0, 0, 1);
    // The last entry is marked by hand to catch a clearing that stops early. The stores above are
    // needed too, since clearHash may skip a table it knows to be zero and a plain write like this
    // one does not tell it otherwise.
    transTable[transTableEntries - 1].keyLow = 99;
    clearHash();
    EXPECT_EQ(hashDate, 1);
    EXPECT_FALSE(transEntry());
    PvEntry found;
    EXPECT_FALSE(probePv(found));
    EXPECT_EQ(transTable[transTableEntries - 1].keyLow, 0u);
}

// Mate scores are kept relative to the stored node: read at another ply, the
// same entry gives the same distance from that node, not from the root.
TEST_F(HashTableTest, MateScoresKeepTheirDistanceFromTheNode) {
    // The index in stateStack is the ply, and stores and probes use it to convert mate scores
    // between root and node distance.
    currentState = &stateStack[3];
    currentState->key = KeyA;
    storeLower(M1, MateScore - 7, 10);  // mates 4 plies below a node at ply 3
    storePv(M1, MateScore - 7, 10, 0, 0, 1);
    currentState->key = sameBucket(0xBBBB);
    storeUpper(-MateScore + 9, 10);  // mated 6 plies below it
    stateStack[5].key = sameBucket(0xBBBB);
    currentState = &stateStack[5];
    TransEntry entry;
    ASSERT_TRUE(probeTrans(entry));
    // Stored as 9 - 3 = 6 plies from the node, then read at ply 5 as 5 + 6 = 11.
    EXPECT_EQ(entry.high, -MateScore + 11);
    currentState->key = KeyA;
    ASSERT_TRUE(probeTrans(entry));
    // The mate 7 - 3 = 4 plies below the node becomes 5 + 4 = 9 plies from the root.
    EXPECT_EQ(entry.low, MateScore - 9);
    PvEntry pv;
    ASSERT_TRUE(peekPv(KeyA, pv));
    // peekPv gets its key as an argument but still converts the value for the ply of currentState.
    EXPECT_EQ(pv.value, MateScore - 9);
    // Ordinary scores are not touched.
    storeLower(M1, 250, 12);
    ASSERT_TRUE(probeTrans(entry));
    EXPECT_EQ(entry.low, 250);
    currentState = &stateStack[0];
}

// Leaves the tables as the other tests of this program found them.
class HashMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { wasAllocated = hashAllocated; }
    void TearDown() override {
        releaseHash();
        // The defaults must be back before allocateHash, which takes its size and page kind from
        // the options.
        options.hashEntries = EngineOptions{}.hashEntries;
        options.largePagesOption = EngineOptions{}.largePagesOption;
        if (wasAllocated) {
            allocateHash();
            clearHash();
        }
    }
    bool wasAllocated = false;
};

// An entry has 16 bytes, so a megabyte holds 65536 of them. The count is rounded down to a power
// of two and kept between 65536 and 2^32: 3 MB would hold 196608 and gives 131072. LLONG_MAX
// checks that the multiplication cannot overflow before the limit applies.
TEST_F(HashMemoryTest, HashOptionToEntries) {
    const struct {
        long long megabytes;
        uint64_t entries;
    } cases[] = {
        {-5, 65536}, {0, 65536}, {1, 65536}, {3, 131072}, {16, 1048576},
        {1000, 33554432}, {1024, 67108864}, {5000, 268435456}, {32768, 1ULL << 31},
        {65536, 1ULL << 32}, {65537, 1ULL << 32}, {LLONG_MAX, 1ULL << 32},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hashEntriesForMegabytes(c.megabytes), c.entries) << c.megabytes;
        // The children read the size from the 32-bit word of the shared header.
        EXPECT_EQ(entriesFromHeader(static_cast<uint32_t>(c.entries)), c.entries) << c.megabytes;
    }
}

TEST_F(HashMemoryTest, ReallocationReplacesOnlyTheTranspositionTable) {
    options.hashEntries = 65536;
    options.largePagesOption = false;
    allocateHash();
    clearHash();
    currentState = &stateStack[0];
    currentState->key = KeyA;
    storeLower(M1, 5, 2);
    storePv(M2, 6, 4, 0, 0, 1);
    PvEntry* pvBefore = pvTable;

    options.hashEntries = 131072;
    options.largePagesOption = true;  // huge pages when granted, else normal ones
    allocateHash();
    EXPECT_EQ(transTableEntries, 131072u);
    EXPECT_EQ(hashMask, 131068u);
    EXPECT_EQ(pvTable, pvBefore);
    EXPECT_FALSE(transEntry());  // a new, empty table
    PvEntry found;
    EXPECT_TRUE(probePv(found));  // the PV hash keeps its contents
    EXPECT_EQ(found.move, M2);
    transTable[transTableEntries - 1].keyLow = 1;  // the whole indexed range is mapped
}

// A Threads change moves both tables between private memory (one process) and
// the shared mappings (helpers), and keeps what they hold.
TEST_F(HashMemoryTest, ThreadsChangeKeepsBothTables) {
    const int processes = options.processCount;
    options.hashEntries = 65536;
    options.largePagesOption = false;
    options.reallocateHash = true;
    options.processCount = 1;
    allocateHash();
    clearHash();
    currentState = &stateStack[0];
    currentState->key = KeyA;
    storeLower(M1, 5, 2);
    constexpr uint64_t PvKey = 0x0BADCAFE'00001111ULL;  // a probe of the PV hash copies into the table
    currentState->key = PvKey;
    storePv(M2, 6, 4, 0, 0, 1);
    for (int count : {2, 1, 4}) {  // each changes whether the tables are private
        options.processCount = count;
        options.reallocateHash = false;  // what a Threads change leaves
        ASSERT_TRUE(hashAllocationNeeded()) << count;
        allocateHash();
        EXPECT_FALSE(hashAllocationNeeded()) << count;
        currentState->key = KeyA;
        TransEntry found;
        ASSERT_TRUE(probeTrans(found)) << count;
        EXPECT_EQ(found.move, M1) << count;
        EXPECT_EQ(transTableEntries, 65536u);
        currentState->key = PvKey;
        PvEntry pvFound;
        ASSERT_TRUE(probePv(pvFound)) << count;
        EXPECT_EQ(pvFound.move, M2) << count;
        EXPECT_EQ(pvTableEntries, PvTableEntries);
        pvTable[pvTableEntries - 1].keyLow = 0;  // the whole table is mapped
    }
    options.processCount = processes;
    options.reallocateHash = true;
}

#ifndef _WIN32
// Resident pages of the first bytes of the transposition table.
size_t residentPages(size_t bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(static_cast<void*>(transTable), bytes, resident.data()) != 0) return resident.size();
    size_t count = 0;
    for (unsigned char r : resident) count += r & 1;
    return count;
}
#endif

TEST_F(HashMemoryTest, ClearingSkipsTablesKnownToBeZero) {
    releaseHash();
    options.hashEntries = 1ULL << 20;  // 16 MB
    options.largePagesOption = false;
    allocateHash();
#ifndef _WIN32
    // Every page is there before the first search: none is faulted in during one.
    const size_t bytes = transTableEntries * sizeof(TransEntry);
    EXPECT_EQ(residentPages(bytes), bytes / static_cast<size_t>(sysconf(_SC_PAGESIZE)));
#endif
    clearHash();  // start-up, then "uci": the fresh table is not written again
    clearHash();
    // The flags record that nothing was written since the tables were last zero; they are what
    // lets clearHash skip the work.
    EXPECT_TRUE(transTableZero && pvTableZero);

    // Once anything was stored, even into a table just created, the clearing zeroes it.
    options.hashEntries = 65536;
    allocateHash();  // a new transposition table, the old PV hash
    currentState = &stateStack[0];
    currentState->key = KeyA;
    storeLower(M1, 5, 2);
    storePv(M1, 5, 2, 0, 0, 1);
    clearHash();
    PvEntry found;
    EXPECT_FALSE(transEntry());
    EXPECT_FALSE(probePv(found));

    // After a search has started, other processes may have written both tables.
    clearHash();
    // Starting a search is what marks the tables as possibly written. The two direct writes below
    // leave the flags alone, so without this call the clearing could be skipped and the sevens
    // would stay.
    advanceDate(false);
    transTable[transTableEntries - 1].keyLow = 7;
    pvTable[pvTableEntries - 1].keyLow = 7;
    clearHash();
    EXPECT_EQ(transTable[transTableEntries - 1].keyLow, 0u);
    EXPECT_EQ(pvTable[pvTableEntries - 1].keyLow, 0u);
}

// After the release the table pointers still lead to usable memory, as the store and lookup show.
// The last two calls have no expectation: the test passes if they return without a crash.
TEST_F(HashMemoryTest, UnallocatedTablesAreNeverUnmapped) {
    releaseHash();
    currentState = &stateStack[0];
    currentState->key = KeyA;
    storeLower(M1, 5, 2);
    storePv(M1, 5, 2, 0, 0, 1);
    EXPECT_TRUE(transEntry());
    clearHash();
    advanceDate(true);
}

// The sanitizer reserves far more address space than any limit; Windows has no such limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
// With the address space limited, a 256 MB table cannot be mapped: the engine
// takes the largest smaller power of two that works and says so.
uint64_t virtualSize() {
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    unsigned long long kilobytes = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %llu kB", &kilobytes) == 1) break;
    if (status) std::fclose(status);
    return kilobytes * 1024;
}

TEST_F(HashMemoryTest, RefusedSizeFallsBackToASmallerPowerOfTwo) {
    // Releases the old tables first, so that their address space is not part of the size measured
    // below.
    releaseHash();
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = virtualSize() + (200ULL << 20);  // room for 128 MB more, not for 256 MB
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    int savedOut = dup(1);
    // Descriptor 1 now leads into the pipe, which catches the message allocateHash prints.
    dup2(pipeEnds[1], 1);
    options.hashEntries = 1ULL << 24;  // 256 MB
    options.largePagesOption = false;
    allocateHash();
    dup2(savedOut, 1);
    close(savedOut);
    // With descriptor 1 restored, this closes the last write end. If nothing was printed, the read
    // below then returns 0 instead of blocking.
    close(pipeEnds[1]);
    // Lifted before the checks, so that the test framework's own allocations are not limited.
    setrlimit(RLIMIT_AS, &saved);

    // Zeroed, and read one byte short, so the text is always terminated for strstr.
    char text[512] = {};
    ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    EXPECT_GT(got, 0);
    EXPECT_NE(std::strstr(text, "info string"), nullptr) << text;
    EXPECT_EQ(transTableEntries, 1ULL << 23);
    EXPECT_EQ(transTableEntries & (transTableEntries - 1), 0u);
    // The option is corrected to the size obtained, so it agrees with the real table.
    EXPECT_EQ(options.hashEntries, transTableEntries);
    EXPECT_EQ(hashMask, transTableEntries - 4);
    // Writing the last entry shows that the smaller table is mapped to its end.
    transTable[transTableEntries - 1].keyLow = 1;
}
#endif

}  // namespace
