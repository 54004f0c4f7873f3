// The PV and evasion searches: what they store for each kind of result, the
// PV hash cut-off and its option, the single-reply extension, and the
// mate-distance exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/make_move.h"
#include "board/position.h"
#include "board/tables.h"
#include "driver/engine_state.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "eval/evaluate.h"
#include "parallel/hash_memory.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "tests/search/search_fixture.h"
#include "tests/eval/eval_test_support.h"
#include "tests/support/option_globals.h"

namespace {

class PvSearchTest : public SearchFixture<(1 << 18)> {
protected:
    const SavedOptionGlobals savedOptions;

    static void play(const std::string& text) {
        const Move m = textToMove(text.c_str());
        ASSERT_NE(m, 0) << text;
        if (whiteToMove()) makeMove<White>(m);
        else makeMove<Black>(m);
    }
    static void takeBack(const std::string& text) {
        const Move m = textToMove(text.c_str());
        if (whiteToMove()) unmakeMove<Black>(m);
        else unmakeMove<White>(m);
    }
    // The deeper of the two bounds the table holds for the current position, or -1.
    static int storedDepth() {
        std::optional<TransEntry> entry = transEntry();
        return entry ? std::max(entry->lowDepth, entry->highDepth) : -1;
    }
};

TEST_F(PvSearchTest, EachKindOfResultStoresItsOwnBounds) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    PvEntry entry;
    for (bool mirrored : {false, true}) {
        const std::string fen = mirrored ? mirrorFen(start) : start;
        SCOPED_TRACE(fen);

        // Fail low: an upper bound at the node's depth, nothing in the PV hash.
        newGameReset(true);
        setUp(fen);
        EXPECT_EQ(pv(300, 400, 6), 300);
        std::optional<TransEntry> low = transEntry();
        ASSERT_TRUE(low);
        EXPECT_EQ(low->highDepth, 6);
        EXPECT_EQ(low->high, 300);
        EXPECT_EQ(low->lowDepth, 0);
        EXPECT_FALSE(probePv(entry));

        // Fail high: a lower bound at the node's depth with the move, no PV entry.
        newGameReset(true);
        setUp(fen);
        const int high = pv(-400, -300, 6);
        EXPECT_GE(high, -300);
        std::optional<TransEntry> cut = transEntry();
        ASSERT_TRUE(cut);
        EXPECT_EQ(cut->lowDepth, 6);
        EXPECT_EQ(cut->low, high);
        EXPECT_EQ(cut->move, currentState->hashMove);
        EXPECT_FALSE(probePv(entry));

        // Exact: both bounds and the PV entry, with the best move.
        newGameReset(true);
        setUp(fen);
        const int exact = pv(-100, 100, 6);
        ASSERT_GT(exact, -100);
        ASSERT_LT(exact, 100);
        const Move best = static_cast<Move>(currentState->hashMove);
        ASSERT_TRUE(probePv(entry));
        EXPECT_EQ(entry.depth, 6);
        EXPECT_EQ(entry.value, exact);
        EXPECT_EQ(entry.move, best);
        std::optional<TransEntry> both = transEntry();
        ASSERT_TRUE(both);
        EXPECT_EQ(both->low, exact);
        EXPECT_EQ(both->high, exact);
        EXPECT_EQ(both->move, best);
    }
}

TEST_F(PvSearchTest, PvHashEndsTheNodeOnlyWithTheOption) {
    const char* fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    // A deep PV entry with a value the position does not have.
    setUp(fen);
    storePv(textToMove("a2a3"), 777, 40, 0, 0, 0);
    EXPECT_EQ(pv(-1000, 1000, 6), 777);
    EXPECT_EQ(text(currentState->hashMove), "a2a3");

    // Without the option the entry only supplies the move to try first: the
    // value comes from the search.
    newGameReset(true);
    setUp(fen);
    storePv(textToMove("a2a3"), 777, 40, 0, 0, 0);
    options.pvHashOption = false;
    const int searched = pv(-100, 100, 6);
    EXPECT_NE(searched, 777);
    EXPECT_LT(searched, 100);
    EXPECT_GE(searched, -100);
}

TEST_F(PvSearchTest, EvasionSearchTakesDeepPvEntriesEvenWhenAMoveIsNeeded) {
    // White is in check from the rook; Nb1 is the only evasion.
    const char* fen = "8/7k/8/8/8/N7/PP6/K6r w - - 0 1";
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "black" : "white");
        newGameReset(true);
        setUp(mirrored ? mirrorFen(fen) : fen);
        const std::string block = mirrored ? mirrorMoveText("a3b1") : "a3b1";
        storePv(textToMove(block.c_str()), 1234, 40, 0, 0, 0);
        EXPECT_EQ(scout(1000, 20, ChildFlags | NeedMove), 1234);
        EXPECT_EQ(text(currentState->hashMove), block);
    }
}

TEST_F(PvSearchTest, SingleEvasionIsSearchedTwoHalfPliesDeeper) {
    // White is in check from the rook; Nb1 is the only evasion and gives no check.
    const char* fen = "8/7k/8/8/8/N7/PP6/K6r w - - 0 1";
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "black" : "white");
        const std::string position = mirrored ? mirrorFen(fen) : fen;
        const std::string block = mirrored ? mirrorMoveText("a3b1") : "a3b1";

        // The PV search: the child is searched at depth - 2 + 2.
        newGameReset(true);
        setUp(position);
        pv(-MateScore, MateScore, 6);
        play(block);
        EXPECT_EQ(storedDepth(), 6);
        takeBack(block);

        // The null-window search in check does the same (with a bound the
        // child cannot pass by static pruning).
        newGameReset(true);
        setUp(position);
        scout(-300, 6);
        play(block);
        EXPECT_EQ(storedDepth(), 6);
        takeBack(block);
    }
}

TEST_F(PvSearchTest, SingularHashMoveIsExtendedAndRecordedInThePvHash) {
    // Black's queen stands en prise: Qxd2 is the only move that does not lose
    // the queen, so the hash move passes both singular margins.
    const char* fen = "6k1/5ppp/8/8/8/8/3q1PPP/3Q2K1 w - - 0 1";
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "black" : "white");
        newGameReset(true);
        setUp(mirrored ? mirrorFen(fen) : fen);
        const std::string take = mirrored ? mirrorMoveText("d1d2") : "d1d2";
        const int value = pv(-MateScore, MateScore, 12);
        EXPECT_EQ(text(currentState->hashMove), take);
        PvEntry entry;
        ASSERT_TRUE(probePv(entry));
        EXPECT_EQ(entry.value, value);
        EXPECT_EQ(entry.singularDepth, 12 - 6);  // depth - min(depth / 2, 12)
        EXPECT_LT(entry.singularBound, entry.value);
        // Without a parent extension the move gets the full 3 half-plies.
        play(take);
        EXPECT_EQ(storedDepth(), 12 - 2 + 3);
        takeBack(take);
    }
}

TEST_F(PvSearchTest, SingularEvasionIsExtendedFromTheHashBound) {
    // White is in check from the queen; Rxb6 is the only evasion that does not
    // lose. A stored lower bound above beta makes it the hash move.
    const char* fen = "6k1/5ppp/1q6/8/8/8/6PP/1R4K1 w - - 0 1";
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "black" : "white");
        newGameReset(true);
        setUp(mirrored ? mirrorFen(fen) : fen);
        const std::string take = mirrored ? mirrorMoveText("b1b6") : "b1b6";
        storeLower(textToMove(take.c_str()), 400, 10);
        EXPECT_GE(scout(300, 16), 300);
        play(take);
        EXPECT_EQ(storedDepth(), 16 - 2 + 3);
        takeBack(take);
    }
}

TEST_F(PvSearchTest, MateDistanceEndsTheNodeWithoutSearching) {
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const int ply = 10;
    stateStack[ply] = stateStack[0];
    currentState = &stateStack[ply];
    const uint64_t nodes = nodeCount;
    // Nothing found below can beat a mate in fewer plies than this one.
    EXPECT_EQ(pv(MateScore - ply, MateScore, 8), MateScore - ply);
    // Being mated here is better than beta already.
    EXPECT_EQ(pv(-MateScore, ply - MateScore, 8), ply - MateScore);
    EXPECT_EQ(nodeCount, nodes);
    currentState = stateStack;
}

}  // namespace
