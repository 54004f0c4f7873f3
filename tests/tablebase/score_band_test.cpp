// Table results inside the search: the band their scores take, the bound each
// proves in the hash, and the conditions a node must meet to be probed.
#include "driver/report.h"
#include "oracle_positions.h"
#include "search/tablebase_probe.h"
#include "tablebase/tablebase.h"
#include "tests/search/search_fixture.h"

namespace {

class TableScores : public SearchFixture<65536> {
protected:
    static void SetUpTestSuite() {
        SearchFixture<65536>::SetUpTestSuite();
        ASSERT_EQ(loadTablebases(tableFolder().c_str(), false).largestPieces, 4);
    }
    static void TearDownTestSuite() {
        unloadTablebases();
        setTablebaseSettings(1, 7, true);
        SearchFixture<65536>::TearDownTestSuite();
    }
    void SetUp() override {
        SearchFixture<65536>::SetUp();
        setTablebaseSettings(1, 7, true);
    }
};

TEST_F(TableScores, LieAboveEveryEvaluationAndBelowEveryMate) {
    for (int ply : {0, 1, 60, PlyLimit}) {
        const int win = tablebaseScore(WdlWin, ply);
        EXPECT_GT(win, TablebaseBandFloor);
        EXPECT_LE(win, MateBound);
        EXPECT_EQ(tablebaseScore(WdlLoss, ply), -win);
        EXPECT_STREQ(scoreText(win).prefix, "cp ");
        EXPECT_STREQ(scoreText(-win).prefix, "cp ");
    }
    EXPECT_EQ(tablebaseScore(WdlCursedWin, 5), 1);
    EXPECT_EQ(tablebaseScore(WdlBlessedLoss, 5), -1);
    EXPECT_EQ(tablebaseScore(WdlDraw, 5), 0);
    setTablebaseSettings(1, 7, false);  // the fifty-move rule off: cursed is won, blessed is lost
    EXPECT_EQ(tablebaseScore(WdlCursedWin, 5), tablebaseScore(WdlWin, 5));
    EXPECT_EQ(tablebaseScore(WdlBlessedLoss, 5), tablebaseScore(WdlLoss, 5));
}

TEST_F(TableScores, TheHashKeepsThemAsTheyAreAtEveryPly) {
    // A mate score is counted from the node that stores it; a table score is not a mate.
    for (const int value : {TablebaseWinScore - 3, -(TablebaseWinScore - 3), MateScore - 10}) {
        clearHash();
        currentState = &stateStack[3];
        currentState->key = stateStack[9].key = 0x1234567890ABCDEFULL;
        storeLower(0, value, 10);
        currentState = &stateStack[9];
        const std::optional<TransEntry> entry = transEntry();
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->low, value > MateBound ? value - 6 : value) << value;
        currentState = &stateStack[0];
    }
}

struct NodeCase {
    const char* fen;
    int beta;           // of the null-window probe
    bool decided;       // the table decides the node
    int value;          // what the node returns then
    bool lower, upper;  // the bounds the hash holds afterwards
};

TEST_F(TableScores, ANullWindowNodeReturnsAndStoresWhatTheResultProves) {
    const NodeCase cases[] = {
        {"8/8/8/4k3/8/8/3QK3/8 w - - 0 1", 500, true, TablebaseWinScore, true, false},    // won: a lower bound
        {"8/8/8/4k3/8/8/3QK3/8 b - - 0 1", 500, true, -TablebaseWinScore, false, true},   // lost: an upper bound
        {"8/8/8/4k3/8/2n5/3RK3/8 w - - 0 1", 500, true, 0, true, true},                   // drawn: exact
        {"8/8/8/4k3/8/8/3QK3/8 w - - 0 1", TablebaseWinScore + 10, false, 0, true, false},  // a win proves too little
    };
    for (const NodeCase& c : cases) {
        clearHash();
        setUp(c.fen);
        const uint64_t hitsBefore = tablebaseHits;
        const int value = scout(c.beta, 4);
        EXPECT_GT(tablebaseHits, hitsBefore) << c.fen;
        if (c.decided) {
            EXPECT_EQ(value, c.value) << c.fen;
        } else {
            EXPECT_LT(value, c.beta) << c.fen;  // no mate within four plies
        }
        currentState = &stateStack[0];
        const std::optional<TransEntry> entry = transEntry();
        ASSERT_TRUE(entry.has_value()) << c.fen;
        if (c.lower) {
            EXPECT_EQ(entry->low, c.decided ? c.value : TablebaseWinScore) << c.fen;
        }
        if (c.upper) {
            EXPECT_EQ(entry->high, c.value) << c.fen;
        }
        if (c.decided) {
            EXPECT_EQ(entry->lowDepth != 0, c.lower) << c.fen;
            EXPECT_EQ(entry->highDepth != 0, c.upper) << c.fen;
        }
    }
}

TEST_F(TableScores, OnlyNodesAfterAZeroingMoveWithoutCastlingOrTooManyPiecesAreProbed) {
    struct Case {
        const char* fen;
        int probeDepth, probeLimit;
        bool probed;
    };
    const Case cases[] = {
        {"8/8/8/4k3/8/8/3QK3/8 w - - 0 1", 1, 7, true},
        {"8/8/8/4k3/8/8/3QK3/8 w - - 5 1", 1, 7, true},   // the FEN's count is not read: 0
        {"8/8/8/4k3/8/8/3QK3/8 w - - 0 1", 1, 2, false},  // above the limit
        {"8/8/8/4k3/8/8/3QK3/8 w - - 0 1", 3, 7, true},   // shallow, but fewer pieces than the largest tables
        {"8/8/8/4k3/8/2n5/3RK3/8 w - - 0 1", 3, 7, false},  // shallow with as many pieces as the largest
        {"8/8/8/4k3/8/2n5/3RK3/8 w - - 0 1", 2, 7, true},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 1, 7, false},  // a castling right left
        {"4k3/8/8/8/8/8/2PP4/R3K3 w - - 0 1", 1, 7, false},  // five pieces
    };
    for (const Case& c : cases) {
        setTablebaseSettings(c.probeDepth, c.probeLimit, true);
        setUp(c.fen);
        TablebaseResult result;
        EXPECT_EQ(probeNode(4, 0, result), c.probed) << c.fen << " depth " << c.probeDepth << " limit " << c.probeLimit;
    }
    unloadTablebases();
    setTablebaseSettings(1, 7, true);
    setUp("8/8/8/4k3/8/8/3QK3/8 w - - 0 1");
    TablebaseResult result;
    EXPECT_FALSE(probeNode(4, 0, result));
    ASSERT_EQ(loadTablebases(tableFolder().c_str(), false).largestPieces, 4);
}

}  // namespace
