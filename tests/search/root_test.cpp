// The root search in process: the root move list against the legal moves, the
// hash move in front, searchmoves, the aspiration sequence, the abort that
// restores the root, and the bench positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "driver/bench.h"
#include "driver/engine_state.h"
#include "search/time_control.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "driver/report.h"
#include "driver/test_mode.h"
#include "eval/evaluate.h"
#include "parallel/hash_memory.h"
#include "platform/clock.h"
#include "search/hash_table.h"
#include "search/root_search.h"
#include "tests/search/search_fixture.h"
#include "tests/support/epd_files.h"

namespace {

class RootTest : public SearchFixture<65536> {
protected:
    void SetUp() override {
        SearchFixture::SetUp();
        clearRootBookkeeping();
        resetSearchLimits();
    }

    static std::vector<Move> rootList() {
        std::vector<Move> moves;
        for (int i = 0; i < rootMoveCount; ++i) moves.push_back(static_cast<Move>(rootMoves[i].move));
        EXPECT_EQ(rootMoves[rootMoveCount].move, 0u);
        return moves;
    }
};

TEST_F(RootTest, RootMoveListHoldsEveryLegalMoveOnce) {
    int positions = 0;
    for (const std::string& fen : readEpdFens(std::string(TOLM_TEST_DATA) + "/perft.epd")) {
        if (positions == 40) break;
        setUp(fen);
        Move legal[LegalMoveCapacity];
        std::vector<Move> expected(legal, legal + listLegalMoves(legal));
        buildRootMoveList();
        std::vector<Move> got = rootList();
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << fen;
        ++positions;
    }
    EXPECT_GT(positions, 10);
}

TEST_F(RootTest, HashMoveFirstAndSearchMovesFilter) {
    setUp(StartFen);
    const Move knight = makeMoveCode(6, 21);  // g1f3
    storeLower(knight, 10, 4);
    buildRootMoveList();
    ASSERT_EQ(rootMoveCount, 20);
    EXPECT_EQ(rootMoves[0].move, knight);

    // A deeper PV-hash move takes the place of the table's move.
    const Move pawn = makeMoveCode(11, 27);  // d2d4
    storePv(pawn, 20, 8, 0, 0, 1);
    buildRootMoveList();
    EXPECT_EQ(rootMoves[0].move, pawn);

    limits.searchMovesActive = true;
    limits.searchMoves[0] = makeMoveCode(12, 28);
    limits.searchMoves[1] = makeMoveCode(1, 18);
    limits.searchMoves[2] = makeMoveCode(12, 36);  // not legal: e2e5
    limits.searchMovesCount = 3;
    buildRootMoveList();
    std::vector<Move> got = rootList();
    EXPECT_EQ(got, (std::vector<Move>{makeMoveCode(12, 28), makeMoveCode(1, 18)}));

    // A list without a legal move of the position restricts nothing (else no bestmove ever comes).
    limits.searchMoves[0] = makeMoveCode(12, 36);  // e2e5
    limits.searchMovesCount = 1;
    buildRootMoveList();
    EXPECT_EQ(rootMoveCount, 20);
    limits.searchMovesActive = false;
    limits.searchMovesCount = 0;
}

TEST(Aspiration, WindowsWidenOnTheFailingSide) {
    AspirationWindow w = firstAspirationWindow(100);
    EXPECT_EQ(w.alpha, 84);
    EXPECT_EQ(w.beta, 116);
    std::vector<int> alphas;
    while (w.delta < AspirationLimit) {
        EXPECT_EQ(widenAspiration(w, w.alpha - 4), AspirationResult::FailLow);
        alphas.push_back(w.alpha);
        EXPECT_EQ(w.beta, 116);
    }
    // Five failures, then the full window.
    EXPECT_EQ(alphas, (std::vector<int>{68, 36, -28, -156, -412}));

    // Mixed failures share the doubling step.
    w = firstAspirationWindow(0);
    EXPECT_EQ(widenAspiration(w, -16), AspirationResult::FailLow);
    EXPECT_EQ(widenAspiration(w, 16), AspirationResult::FailHigh);
    EXPECT_EQ(w.alpha, -32);
    EXPECT_EQ(w.beta, 48);
    EXPECT_EQ(w.delta, 64);
    EXPECT_EQ(widenAspiration(w, 47), AspirationResult::Inside);

    // Near a mate score the window stays inside the score range.
    w = firstAspirationWindow(MateScore - 5);
    EXPECT_EQ(w.beta, MateScore);
    widenAspiration(w, MateScore);
    EXPECT_EQ(w.beta, MateScore);
}

// The first tree poll past the hard limit ends the search, wherever it falls:
// in the null-window search of a middlegame, or deep in the quiescence of a
// position whose captures and promotions never end.
TEST_F(RootTest, AbortRestoresTheRootAndKeepsTheBestMove) {
    for (const char* fen : {"r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
                            "qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1",
                            "8/PPPPPPPP/rnbqkbnr/8/8/8/pppppppp/RNBQKBNR w KQkq - 0 1"}) {
        SCOPED_TRACE(fen);
        setUp(fen);
        const Board before = board;
        const uint64_t key = stateStack[0].key;
        const int history = keyHistoryCount;
        // A hard limit of 1 ms ends the search at its first tree poll.
        noTimeLimit = false;
        limits.hardLimit = 1;
        limits.targetTime = 1000000;
        limits.maxDepth = 128;
        searchStart = tickCount();
        searching = true;
        startSearch();
        EXPECT_FALSE(searching);
        EXPECT_TRUE(stopRequested);
        EXPECT_LE(nodeCount, 2 * PollInterval);
        EXPECT_EQ(currentState, &stateStack[0]);
        EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0);
        EXPECT_EQ(stateStack[0].key, key);
        EXPECT_EQ(keyHistoryCount, history);
        Move legal[LegalMoveCapacity];
        int count = listLegalMoves(legal);
        EXPECT_NE(std::find(legal, legal + count, bestMove), legal + count);
        // What the aborted search stored is sound: the root's entry, if any, names a legal move.
        if (std::optional<TransEntry> entry = transEntry(); entry && entry->move != 0) {
            EXPECT_NE(std::find(legal, legal + count, entry->move), legal + count);
        }
    }
}

TEST_F(RootTest, BenchPositionsAreSearchable) {
    for (const char* fen : BenchPositions) {
        setUp(fen);
        Move legal[LegalMoveCapacity];
        EXPECT_GT(listLegalMoves(legal), 0) << fen;
        TestSearchResult r = searchTestPosition(fen, 2);
        EXPECT_TRUE(r.searched) << fen;
        EXPECT_GT(r.nodes, 0u) << fen;
    }
}

TEST_F(RootTest, TestSearchFindsTheMate) {
    TestSearchResult r = searchTestPosition("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 3);
    ASSERT_TRUE(r.searched);
    EXPECT_EQ(bestMove, makeMoveCode(3, 59));  // d1d8
    EXPECT_EQ(bestScore, MateScore - 1);
    // Any depth request is taken, the least one as the shortest search (no overflow on the way).
    EXPECT_TRUE(searchTestPosition("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", INT_MIN).searched);
    // A text that is not a position is refused without a search.
    EXPECT_FALSE(searchTestPosition("8/8/8/8/8/8/8/8 w - -", 3).searched);
    EXPECT_FALSE(searchTestPosition("", 3).searched);
}

}  // namespace
