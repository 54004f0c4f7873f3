// Time allotment, the limits set from the words of "go", the time predicate
// and the score text.
#include <gtest/gtest.h>

#include <cstring>

#include "board/position.h"
#include "driver/go_command.h"
#include "driver/report.h"
#include "search/root_search.h"
#include "search/search_control.h"
#include "search/time_control.h"
#include "tests/support/option_globals.h"

namespace {

void readGo(const char* line) { setSearchLimits(readGoWords(line)); }

class TimeTest : public OptionGlobalsTest {
protected:
    void SetUp() override {
        options = EngineOptions{};
        std::memset(&board, 0, sizeof board);
        currentState = &stateStack[0];
        currentState->side = White;
        resetSearchLimits();
        noTimeLimit = false;
    }
};

struct Allotment {
    int time, inc, movesToGo;
    int hard, target;
};

TEST_F(TimeTest, AllotmentFigures) {
    const Allotment cases[] = {
        {60000, 0, 0, 19666, 2440},   // usable 59,000, 29 moves, budget 2,034
        {1000, 0, 0, 166, 20},        // usable 500, budget 17
        {10000, 1000, 1, 3000, 9000}, // one move left: the budget is all that is usable
        {10000, 0, 2, 3000, 9000},    // movestogo 2 plans for one move
        {10000, 0, 40, 3000, 372},    // movestogo 40 is taken as 29
        {10000, 0, 0, 3000, 372},
        {-50, 0, 0, 0, 0},            // a negative clock leaves nothing usable
        {0, 0, 0, 0, 0},
        {1000, 10, 0, 166, 32},       // 1 s + 10 ms
        {20, 10, 0, 0, 0},            // the last 100 ms of a clock are kept back
        {150, 10, 0, 16, 13},         // usable 50, budget 11
        {150, 0, 1, 16, 50},          // the last move before the control
    };
    for (const Allotment& c : cases) {
        allotTime(c.time, c.inc, c.movesToGo);
        EXPECT_EQ(limits.hardLimit, c.hard) << c.time << " " << c.inc << " " << c.movesToGo;
        EXPECT_EQ(limits.targetTime, c.target) << c.time << " " << c.inc << " " << c.movesToGo;
    }
    options.ponderOption = true;
    allotTime(60000, 0, 0);
    EXPECT_EQ(limits.targetTime, 2928);
    EXPECT_EQ(limits.hardLimit, 19666);
}

TEST_F(TimeTest, GoWordsAndTheirOrder) {
    // Limits combine whatever their order: a depth cap leaves the clock in force.
    readGo("go wtime 1000 depth 5");
    EXPECT_FALSE(noTimeLimit);
    EXPECT_EQ(limits.maxDepth, 12);
    EXPECT_EQ(limits.hardLimit, 166);
    EXPECT_FALSE(limits.waitForStop);

    readGo("go depth 5 wtime 1000");
    EXPECT_FALSE(noTimeLimit);
    EXPECT_EQ(limits.maxDepth, 12);
    EXPECT_EQ(limits.hardLimit, 166);

    readGo("go movetime 100 depth 30");
    EXPECT_FALSE(noTimeLimit);
    EXPECT_EQ(limits.hardLimit, 100 - MovetimeReserve);
    EXPECT_EQ(limits.maxDepth, 62);

    readGo("go movetime 500");
    EXPECT_FALSE(noTimeLimit);
    EXPECT_TRUE(limits.movetimeGiven);
    EXPECT_EQ(limits.hardLimit, 500 - MovetimeReserve);
    EXPECT_EQ(limits.targetTime, 50000);
    EXPECT_EQ(limits.maxDepth, 128);

    readGo("go ponder wtime 60000 btime 60000");
    EXPECT_TRUE(noTimeLimit);  // the clock is computed but waits for ponderhit
    EXPECT_EQ(limits.targetTime, 2440);
    EXPECT_TRUE(limits.waitForStop);

    readGo("go");
    EXPECT_TRUE(noTimeLimit);
    EXPECT_EQ(limits.maxDepth, 128);
    EXPECT_FALSE(limits.movetimeGiven);
    EXPECT_TRUE(limits.waitForStop);  // nothing else could end it

    // Black's clock for Black to move.
    currentState->side = Black;
    readGo("go wtime 60000 btime 1000 winc 5000");
    EXPECT_EQ(limits.hardLimit, 166);
    EXPECT_EQ(limits.targetTime, 20);
}

// A move time is a deadline for the answer: the hard limit keeps back the
// search's overshoot, but never more than half of a short move time.
TEST_F(TimeTest, MovetimeKeepsItsReserve) {
    const struct {
        const char* go;
        int hardLimit;
    } cases[] = {
        {"go movetime 1", 1},        {"go movetime 10", 5},     {"go movetime 60", 30},
        {"go movetime 100", 70},     {"go movetime 5000", 4970}, {"go depth 20 movetime 1000", 970},
        {"go movetime -50", -50},
    };
    for (const auto& c : cases) {
        readGo(c.go);
        EXPECT_EQ(limits.hardLimit, c.hardLimit) << c.go;
    }
}

// Limits that end a search by themselves, and the waits for "stop".
TEST_F(TimeTest, DepthNodesAndMateLimits) {
    struct Case {
        const char* line;
        int maxDepth;
        uint64_t nodes;
        int mate;
        bool waits;
    };
    const Case cases[] = {
        {"go depth 1", 4, 0, 0, false},
        {"go depth 0", 4, 0, 0, false},      // at least one ply is searched
        {"go depth -5", 4, 0, 0, false},
        {"go depth 62", 126, 0, 0, false},
        {"go depth 63", 128, 0, 0, false},   // the deepest the engine searches
        {"go depth 1000", 128, 0, 0, false},
        {"go nodes 5000", 128, 5000, 0, false},
        {"go nodes 0", 128, 1, 0, false},
        {"go mate 2", 18, 0, 2, false},      // looks 8 plies deep for a mate in 2
        {"go mate 40", 128, 0, 40, false},
        {"go mate 3 depth 2", 6, 0, 3, false},
        {"go infinite depth 5", 12, 0, 0, true},
        {"go infinite", 128, 0, 0, true},
        {"go ponder nodes 100", 128, 100, 0, true},
    };
    for (const Case& c : cases) {
        readGo(c.line);
        EXPECT_EQ(limits.maxDepth, c.maxDepth) << c.line;
        EXPECT_EQ(limits.nodeLimit, c.nodes) << c.line;
        EXPECT_EQ(limits.mateMoves, c.mate) << c.line;
        EXPECT_EQ(limits.waitForStop, c.waits) << c.line;
        EXPECT_TRUE(noTimeLimit) << c.line;
    }
    // A mate in 2 is three plies deep: that score and shorter mates end the search.
    readGo("go mate 2");
    EXPECT_TRUE(mateLimitReached(MateScore - 3));
    EXPECT_TRUE(mateLimitReached(MateScore - 1));
    EXPECT_FALSE(mateLimitReached(MateScore - 5));
    EXPECT_FALSE(mateLimitReached(-MateScore + 2));
}

TEST_F(TimeTest, SearchMovesList) {
    board.squares[12] = WhitePawn;  // e2
    readGo("go searchmoves e2e4 d2d4 wtime 1000 btime 1000");
    EXPECT_TRUE(limits.searchMovesActive);
    ASSERT_EQ(limits.searchMovesCount, 2);
    EXPECT_EQ(limits.searchMoves[0], makeMoveCode(12, 28));
    EXPECT_EQ(limits.searchMoves[1], makeMoveCode(11, 27));
    EXPECT_FALSE(noTimeLimit);
    EXPECT_EQ(limits.hardLimit, 166);

    // A long list keeps the first 256 moves.
    std::string line = "go searchmoves";
    for (int i = 0; i < 300; ++i) line += " a2a3";
    line += " depth 3";
    readGo(line.c_str());
    EXPECT_EQ(limits.searchMovesCount, 256);
    EXPECT_EQ(limits.maxDepth, 8);
}

TEST_F(TimeTest, CpuTimeClock) {
    options.cpuTimeOption = true;
    readGo("go wtime 300000 winc 2000 btime 300000 binc 2000");
    EXPECT_EQ(ownClock, 30000);
    EXPECT_EQ(ownIncrement, 200);
    // The engine's own clock is used, whatever the interface sends.
    EXPECT_EQ(limits.hardLimit, (30000 - 1000) / 3);
    readGo("go wtime 5000 btime 5000");
    EXPECT_EQ(ownClock, 30000);
    EXPECT_EQ(limits.hardLimit, (30000 - 1000) / 3);
}

struct TimeCase {
    int elapsed;
    RootFlags flags;
    bool quick;
    bool movetime;
    bool expected;
};

TEST_F(TimeTest, TimeUpRules) {
    const RootFlags none = {0, 0, 0, 0, 0, 0};
    const RootFlags stable = {0, 0, 0, 1, 0, 0};
    const RootFlags singular = {0, 0, 1, 1, 0, 0};
    const RootFlags doubleSingular = {0, 0, 2, 1, 0, 0};
    const RootFlags dropped = {1, 0, 2, 1, 0, 0};
    const RootFlags changed = {0, 1, 2, 1, 0, 0};
    const RootFlags failedLow = {0, 0, 2, 1, 1, 0};
    // hardLimit 1,000, targetTime 400.
    const TimeCase cases[] = {
        {1001, none, true, false, true},       // past the hard limit, also inside the tree
        {1000, none, true, false, false},      // comparisons are strict
        {999, none, true, false, false},       // inside the tree only the hard limit counts
        {501, dropped, false, false, true},    // half the hard limit is spent
        {501, dropped, false, true, false},    // ... except with movetime
        {450, dropped, false, false, false},   // a dropped score keeps searching
        {401, none, false, false, true},       // past the target
        {399, changed, false, false, false},   // a changed best move keeps searching
        {399, failedLow, false, false, false},
        {281, none, false, false, true},       // 70 % of the target
        {279, none, false, false, false},      // unstable first move: no earlier stop
        {241, stable, false, false, true},     // 60 %
        {239, stable, false, false, false},
        {121, singular, false, false, true},   // 30 % for a singular first move
        {119, singular, false, false, false},
        {81, doubleSingular, false, false, true},  // 20 % when doubly singular
        {79, doubleSingular, false, false, false},
    };
    for (const TimeCase& c : cases) {
        limits.hardLimit = 1000;
        limits.targetTime = 400;
        limits.movetimeGiven = c.movetime;
        EXPECT_EQ(timeUp(c.elapsed, c.flags, c.quick), c.expected) << c.elapsed;
    }
    noTimeLimit = true;
    EXPECT_FALSE(timeUp(1000000, none, false));
}

TEST(ScoreText, MateAndCentipawns) {
    struct Case {
        int score;
        const char* prefix;
        int value;
    };
    const Case cases[] = {
        {32759, "mate ", 1},  {32757, "mate ", 2},   {-32758, "mate ", -1}, {-32760, "mate ", 0},
        {30000, "cp ", 30000}, {30001, "mate ", 1380}, {-30000, "cp ", -30000}, {0, "cp ", 0},
        {-25, "cp ", -25},
    };
    for (const Case& c : cases) {
        ScoreText t = scoreText(c.score);
        EXPECT_STREQ(t.prefix, c.prefix) << c.score;
        EXPECT_EQ(t.value, c.value) << c.score;
    }
}

}  // namespace
