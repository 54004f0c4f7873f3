// The exact margins and bounds of the null-window and quiescence searches:
// static null-move pruning, mate-distance bounds, the futility value of a node
// without forcing moves, the null-move store, which quiescence depths store,
// and which quiescence cut-offs change the killers.
#include <gtest/gtest.h>

#include <string>

#include "board/make_move.h"
#include "board/movegen.h"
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

namespace {

class NullWindowRulesTest : public SearchFixture<(1 << 16)> {
protected:
    // A fresh table and position; returns the evaluation of the side to move.
    static int setUp(const std::string& fen) {
        clearHash();
        EXPECT_TRUE(readFen(fen.c_str())) << fen;
        evaluate();
        return currentState->evaluation;
    }
    static bool whiteToMove() { return currentState->side == White; }
    static int scout(int beta, int depth, uint32_t flags = ChildFlags) {
        return whiteToMove() ? scoutSearch<White>(beta, depth, flags) : scoutSearch<Black>(beta, depth, flags);
    }
    static int quiesce(int alpha, int beta, int depth) {
        return whiteToMove() ? qSearch<White>(alpha, beta, depth, ChildFlags)
                             : qSearch<Black>(alpha, beta, depth, ChildFlags);
    }
};

TEST_F(NullWindowRulesTest, StaticNullMovePruningMarginAndLimits) {
    // A queen up. NoNullMove keeps the null move and internal deepening out,
    // so a node that is not pruned statically searches its moves and stores.
    const uint32_t flags = ChildFlags | NoNullMove;
    for (bool mirrored : {false, true}) {
        auto fen = [&](const char* f) { return mirrored ? mirrorFen(f) : std::string(f); };
        SCOPED_TRACE(mirrored ? "mirrored" : "as given");
        const char* queenUp = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";

        // Depth 13: margin 90 + 104 + 256; the value is returned as it reaches beta, untouched tables.
        int eval = setUp(fen(queenUp));
        EXPECT_EQ(scout(eval - 450, 13, flags), eval - 450);
        EXPECT_FALSE(transEntry());

        // One short of beta: searched; a fail-high from depth 10 returns exactly beta.
        eval = setUp(fen(queenUp));
        EXPECT_EQ(scout(eval - 449, 13, flags), eval - 449);
        EXPECT_TRUE(transEntry());

        // Depth 14 is never pruned statically, whatever the margin.
        eval = setUp(fen(queenUp));
        EXPECT_EQ(scout(eval - 2000, 14, flags), eval - 2000);
        EXPECT_TRUE(transEntry());

        // NeedMove switches it off.
        eval = setUp(fen(queenUp));
        scout(eval - 450, 13, flags | NeedMove);
        EXPECT_TRUE(transEntry());

        // An enemy pawn one step from promotion, even a blocked one, switches it off.
        eval = setUp(fen("4k3/8/8/8/8/8/p7/K2Q4 w - - 0 1"));
        scout(eval - 450, 13, flags);
        EXPECT_TRUE(transEntry());
    }
}

TEST_F(NullWindowRulesTest, MateDistanceBoundsDependOnThePly) {
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    stateStack[4] = stateStack[0];
    currentState = &stateStack[4];
    // Mated here at best scores 4 - MateScore: that already reaches beta.
    EXPECT_EQ(scout(4 - MateScore, 8), 4 - MateScore);
    // Mating here at best scores MateScore - 4: beta above it cannot be reached.
    EXPECT_EQ(scout(MateScore - 3, 8), MateScore - 4);
    EXPECT_FALSE(transEntry());
    // At exactly that bound the node is searched: each reply holds the bound
    // one ply further down, and the fail-low is stored.
    EXPECT_EQ(scout(MateScore - 4, 8), MateScore - 5);
    EXPECT_TRUE(transEntry());
    // Without CheckDraws neither bound applies.
    clearHash();
    EXPECT_LT(scout(MateScore - 3, 2, ProbeHash | Evaluate), MateBound);
    currentState = stateStack;
}

TEST_F(NullWindowRulesTest, FutilityModeWithoutForcingMovesReturnsTheMargin) {
    // Two king moves, no capture and no check: in futility mode nothing is
    // searched, yet this is no stalemate.
    for (bool mirrored : {false, true}) {
        const std::string fen = "4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1";
        SCOPED_TRACE(mirrored ? "mirrored" : "as given");
        int eval = setUp(mirrored ? mirrorFen(fen) : fen);
        // Depth 4: futility base eval + 70 + 32.
        EXPECT_EQ(scout(eval + 300, 4), eval + 102);
        std::optional<TransEntry> entry = transEntry();
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->high, eval + 102);
        EXPECT_EQ(entry->highDepth, 4);
        EXPECT_EQ(entry->lowDepth, 0);

        // Further below beta the pawn captures are dropped too, at eval + 200 + 32 x depth.
        eval = setUp(mirrored ? mirrorFen(fen) : fen);
        EXPECT_EQ(scout(eval + 400, 4), eval + 328);
    }
}

TEST_F(NullWindowRulesTest, NullMoveFailHighIsStoredOnlyBelowDepth12) {
    // A queen up; beta 100 below the evaluation: no static pruning, and passing
    // still holds beta (the reply, a lone king, has nothing to capture).
    const char* fen = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
    int eval = setUp(fen);
    // The reply stands pat on the negated evaluation plus 3.
    EXPECT_EQ(scout(eval - 100, 8), eval - 3);
    std::optional<TransEntry> entry = transEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->move, 0);
    EXPECT_EQ(entry->low, eval - 3);
    EXPECT_EQ(entry->lowDepth, 8);
    EXPECT_EQ(entry->highDepth, 0);

    // At depth 12 the internal deepening (depth 4, without a null move) stores
    // its cut-off; the node's null-move fail-high that follows is not stored.
    eval = setUp(fen);
    EXPECT_GE(scout(eval - 100, 12), eval - 100);
    entry = transEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->lowDepth, 4);
}

struct QuiescenceStoreCase {
    int depth;
    int alphaAboveEval;
    bool stored;
};

TEST_F(NullWindowRulesTest, QuiescenceStoresOnlyWhereQuietMovesAreConsidered) {
    // No capture, no check; alpha at least 40 above the evaluation keeps the
    // positional quiet moves out, so the node fails low with eval + 3.
    const QuiescenceStoreCase cases[] = {
        {1, 40, true}, {0, 60, true}, {-1, 40, true}, {-1, 50, true}, {-1, 60, false}, {-2, 60, false}, {-3, 40, false},
    };
    for (const QuiescenceStoreCase& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + ", alpha eval + " + std::to_string(c.alphaAboveEval));
        const int eval = setUp("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
        const int alpha = eval + c.alphaAboveEval;
        EXPECT_EQ(quiesce(alpha, alpha + 1, c.depth), eval + 3);
        std::optional<TransEntry> entry = transEntry();
        if (c.stored) {
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->high, eval + 3);
            EXPECT_EQ(entry->highDepth, 1);
        } else {
            EXPECT_FALSE(entry);
        }
    }
}

TEST_F(NullWindowRulesTest, OnlyPositionalQuietCutoffsInQuiescenceSetKillers) {
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as given");
        auto fen = [&](const char* f) { return mirrored ? mirrorFen(f) : std::string(f); };

        // No capture and no check: the quiet move that raises the evaluation
        // most, given a gain that passes the threshold, holds beta one above
        // the stand-pat value.
        int eval = setUp(fen("7k/6pp/8/8/8/8/PP6/1N2K3 w - - 0 1"));
        Move moves[LegalMoveCapacity];
        const int n = listLegalMoves(moves);
        Move bestQuiet = 0;
        int bestAfter = -MateScore;
        for (int i = 0; i < n; ++i) {
            makeMoveAnySide(moves[i]);
            evaluate();
            const int after = -currentState->evaluation;
            unmakeMoveAnySide(moves[i]);
            if (after > bestAfter) {
                bestAfter = after;
                bestQuiet = moves[i];
            }
        }
        ASSERT_GE(bestAfter, eval + 7) << "the fixture needs a quiet move worth at least 7";
        clearGainTable();
        gainTable[board.squares[moveFrom(bestQuiet)]][bestQuiet & 0xFFF] = 100;
        currentState->killers[0] = currentState->killers[1] = 0;
        EXPECT_GE(quiesce(eval + 3, eval + 4, 1), eval + 4);
        EXPECT_EQ(currentState->killers[0], bestQuiet);

        // A capture cut-off leaves them alone.
        eval = setUp(fen("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1"));
        currentState->killers[0] = 1;
        currentState->killers[1] = 2;
        EXPECT_GE(quiesce(eval + 3, eval + 4, 1), eval + 4);
        EXPECT_EQ(currentState->killers[0], 1);
        EXPECT_EQ(currentState->killers[1], 2);
    }
    clearGainTable();
}

}  // namespace
