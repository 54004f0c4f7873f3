// "go" through the real binary over pipes: depth, movetime and clock searches,
// stop, ponder and ponderhit, input during a search, searchmoves, multi-PV,
// mate and draw scores, positions without a legal move, and the test mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "go_fixture.h"
#include "tests/support/info_line.h"

namespace {

TEST_F(GoTest, DepthSearchReportsEachIterationAndALegalMove) {
    engine.send("position startpos moves e2e4 e7e5");
    engine.send("go depth 4");
    std::vector<std::string> lines = untilBestMove();
    std::vector<std::string> depths;
    for (const std::string& line : lines)
        if (startsWith(line, "info depth ") && line.find(' ', 11) == std::string::npos) depths.push_back(line);
    EXPECT_EQ(depths, (std::vector<std::string>{"info depth 1", "info depth 2", "info depth 3", "info depth 4"}));
    // The final line carries the iteration lines' fields, in their order, for the whole search.
    const std::optional<std::string> final = finalInfoLine(lines);
    ASSERT_TRUE(final.has_value());
    EXPECT_TRUE(startsWith(*final, "info depth 4 seldepth ")) << *final;
    EXPECT_GE(infoNumber(*final, "seldepth").value_or(0), 4) << *final;  // the first move's line is 4 plies
    const long long nodes = infoNumber(*final, "nodes").value_or(0), time = infoNumber(*final, "time").value_or(-1);
    EXPECT_GT(nodes, 0) << *final;
    ASSERT_GE(time, 0) << *final;
    EXPECT_EQ(infoNumber(*final, "nps"), time > 0 ? nodes * 1000 / time : 0) << *final;
    EXPECT_EQ(infoScore(*final).value_or(InfoScore{}).kind, "cp") << *final;
    expectLegal(bestMoveOf(lines));
}

TEST_F(GoTest, MovetimeAndClockSearchesStopInTime) {
    engine.send("position startpos");
    auto start = Clock::now();
    engine.send("go movetime 300");
    std::vector<std::string> lines = untilBestMove(10000);
    long long elapsed = msSince(start);
    ASSERT_NE(bestMoveOf(lines), "<none>");
    EXPECT_GE(elapsed, 270);  // movetime never stops early on the target, only by its reserve
    EXPECT_LT(elapsed, 3000);

    // 2 s on the clock: the hard limit is a third of what is usable.
    start = Clock::now();
    engine.send("go wtime 2000 btime 2000 winc 0 binc 0");
    lines = untilBestMove(10000);
    elapsed = msSince(start);
    ASSERT_NE(bestMoveOf(lines), "<none>");
    EXPECT_LT(elapsed, 2000);

    // A tiny clock still answers, and in time.
    start = Clock::now();
    engine.send("go wtime 30 btime 30 winc 10 binc 10");
    lines = untilBestMove(10000);
    elapsed = msSince(start);
    expectLegal(bestMoveOf(lines));
    EXPECT_LT(elapsed, 300);
}

TEST_F(GoTest, InfiniteSearchAnswersIsreadyAndStopsOnStop) {
    engine.send("position startpos");
    engine.send("go infinite");
    engine.send("isready");
    std::vector<std::string> lines = engine.readUntil("readyok", 5000);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "readyok");
    EXPECT_TRUE(withPrefix(lines, "bestmove").empty()) << "isready must not end the search";
    // Still searching: nothing ends it before "stop".
    EXPECT_TRUE(withPrefix(linesFor(300), "bestmove").empty());
    auto start = Clock::now();
    engine.send("stop");
    lines = untilBestMove(5000);
    EXPECT_LT(msSince(start), 2000);
    expectLegal(bestMoveOf(lines));
    // The go has had its answer: a later "stop" or "ponderhit" writes nothing.
    EXPECT_EQ(engine.exchange("stop"), std::vector<std::string>{});
    EXPECT_EQ(engine.exchange("ponderhit"), std::vector<std::string>{});
}

TEST_F(GoTest, PonderWaitsForPonderhitAndStop) {
    engine.send("position startpos moves d2d4");
    engine.send("go ponder wtime 600000 btime 600000");
    std::vector<std::string> lines = engine.exchange("ponderhit", 5000);
    ASSERT_TRUE(lines.empty() || lines.back() != "<no readyok>");
    EXPECT_TRUE(withPrefix(lines, "bestmove").empty()) << "a long clock keeps searching after ponderhit";
    engine.send("stop");
    lines = untilBestMove(5000);
    expectLegal(bestMoveOf(lines));

    // After ponderhit the clock governs: a short one ends the search by itself.
    engine.send("go ponder wtime 3000 btime 3000");
    EXPECT_TRUE(withPrefix(linesFor(1200), "bestmove").empty()) << "pondering ignores the clock";
    auto start = Clock::now();
    engine.send("ponderhit");
    lines = untilBestMove(5000);
    EXPECT_LT(msSince(start), 1500);
    expectLegal(bestMoveOf(lines));
}

TEST_F(GoTest, QuitEndsWithoutABestMoveEndOfInputAfterOne) {
    engine.send("position startpos");
    engine.send("go infinite");
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(5000), std::optional<int>(0));
    std::vector<std::string> rest = engine.readUntil("<never>", 1000);
    EXPECT_TRUE(withPrefix(rest, "bestmove").empty());

    // End of input stops the search as "stop" does: its bestmove comes, then the end.
    for (const char* go : {"go infinite", "go depth 40", "go wtime 100000 btime 100000"}) {
        EngineProcess second;
        second.send("position startpos");
        second.send(go);
        second.closeInput();
        EXPECT_EQ(second.waitExit(5000), std::optional<int>(0)) << go;
        EXPECT_EQ(withPrefix(second.readUntil("<never>", 1000), "bestmove").size(), 1u) << go;
    }
}

// The end of input also ends a last line that has no line feed: the line runs,
// in the idle loop and in a search's poll alike, and then the engine ends.
TEST_F(GoTest, LastLineWithoutALineFeedRunsAtEndOfInput) {
    {
        EngineProcess idle;
        idle.sendRaw("position startpos moves e2e4\ngo depth 3");
        idle.closeInput();
        std::vector<std::string> lines = idle.readUntil("<never>", 5000);
        EXPECT_EQ(idle.waitExit(5000), std::optional<int>(0));
        ASSERT_EQ(withPrefix(lines, "bestmove ").size(), 1u);
        EXPECT_TRUE(startsWith(lines.back(), "bestmove ")) << lines.back();
        const char fromRank = lines.back().size() > 10 ? lines.back()[10] : '?';
        EXPECT_TRUE(fromRank == '7' || fromRank == '8') << "not Black's move after e2e4: " << lines.back();
    }
    {
        EngineProcess searching;
        searching.send("position startpos");
        searching.send("go infinite");
        searching.sendRaw("isre");
        ASSERT_TRUE(searching.expect("info depth 3").has_value());
        searching.sendRaw("ady");  // half a line is held while the search runs
        searching.closeInput();
        std::vector<std::string> lines = searching.readUntil("<never>", 5000);
        EXPECT_EQ(searching.waitExit(5000), std::optional<int>(0));
        std::vector<std::string> answers;
        for (const std::string& line : lines)
            if (line == "readyok" || startsWith(line, "bestmove ")) answers.push_back(line.substr(0, 8));
        EXPECT_EQ(answers, (std::vector<std::string>{"readyok", "bestmove"}));
    }
}

TEST_F(GoTest, StoppedSearchReportsItsLastCompletedIteration) {
    engine.send("position startpos");
    engine.send("go infinite");
    // Stopped once depth 5 has begun, however slowly the engine started (under an emulator, say).
    std::vector<std::string> lines = engine.readUntilPrefix("info depth 5");
    engine.send("stop");
    for (const std::string& line : untilBestMove(5000)) lines.push_back(line);
    // The depth last begun, perhaps cut short; a fail high of the aspiration
    // window begins the next depth before its own has completed.
    int started = 0;
    for (const std::string& line : lines)
        if (startsWith(line, "info depth ") && line.find(' ', 11) == std::string::npos)
            started = std::atoi(line.c_str() + 11);
    const std::optional<std::string> final = finalInfoLine(lines);
    ASSERT_TRUE(final.has_value());
    const int depth = static_cast<int>(infoNumber(*final, "depth").value_or(0));
    EXPECT_TRUE(depth <= started && depth >= started - 2) << *final << " after info depth " << started;
    EXPECT_GT(depth, 2) << *final;
}

TEST_F(GoTest, StoredResultStartsTheNextSearchDeeper) {
    engine.send("position startpos moves g1f3");
    engine.send("go depth 6");
    untilBestMove();
    // The root's PV entry of depth 12 half-plies is reported at once, and the
    // iterations go on from 14.
    engine.send("go depth 8");
    std::vector<std::string> lines = untilBestMove();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(startsWith(lines[0], "info depth 6 seldepth ")) << lines[0];
    std::vector<std::string> depths;
    for (const std::string& line : lines)
        if (startsWith(line, "info depth ") && line.find(' ', 11) == std::string::npos) depths.push_back(line);
    EXPECT_EQ(depths, (std::vector<std::string>{"info depth 7", "info depth 8"}));
}

TEST_F(GoTest, SearchMovesRestrictTheRoot) {
    engine.send("position startpos");
    engine.send("go depth 4 searchmoves a2a3 h2h3");
    std::string move = bestMoveOf(untilBestMove());
    EXPECT_TRUE(move == "a2a3" || move == "h2h3") << move;

    // A list that names no legal move (or nothing at all) is no restriction: a bestmove still comes.
    for (const char* go : {"go depth 3 searchmoves e2e5 a7a8q", "go depth 3 searchmoves", "go searchmoves e7e5"}) {
        engine.send(go);
        if (std::string(go) == "go searchmoves e7e5") engine.send("stop");
        std::string any = bestMoveOf(untilBestMove());
        EXPECT_EQ(any.size(), 4u) << go;
    }
}

TEST_F(GoTest, MultiPvReportsSeveralLines) {
    engine.send("setoption name MultiPV value 3");
    engine.send("position startpos");
    engine.send("go depth 4");
    std::vector<std::string> lines = untilBestMove();
    std::vector<std::string> last;
    for (const std::string& line : lines)
        if (startsWith(line, "info multipv 1 ")) last.clear(), last.push_back(line);
        else if (startsWith(line, "info multipv ")) last.push_back(line);
    ASSERT_EQ(last.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(startsWith(last[i], "info multipv " + std::to_string(i + 1) + " depth 4 score "))
            << last[i];
        EXPECT_NE(last[i].find(" pv "), std::string::npos);
    }
    // The best line's first move is the bestmove, and its score is the final line's.
    std::string first = last[0].substr(last[0].find(" pv ") + 4, 4);
    EXPECT_EQ(bestMoveOf(lines).substr(0, 4), first);
    size_t cp = last[0].find(" score cp ");
    ASSERT_NE(cp, std::string::npos) << last[0];
    int bestScore = std::stoi(last[0].substr(cp + 10));
    const std::optional<std::string> final = finalInfoLine(lines);
    ASSERT_TRUE(final.has_value());
    EXPECT_EQ(infoScore(*final), (InfoScore{"cp", bestScore})) << *final;
    EXPECT_EQ(infoNumber(*final, "depth"), 4) << *final;

    // A timed search uses one variation and leaves MultiPV at 1.
    engine.send("go movetime 100");
    lines = untilBestMove();
    EXPECT_TRUE(withPrefix(lines, "info multipv").empty());
    engine.send("go depth 2");
    EXPECT_TRUE(withPrefix(untilBestMove(), "info multipv").empty());
}

TEST_F(GoTest, MateFoundAndReportedAsMate) {
    engine.send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    engine.send("go depth 8");
    std::vector<std::string> lines = untilBestMove();
    EXPECT_EQ(bestMoveOf(lines), "d1d8");
    std::vector<std::string> pvLines;
    for (const std::string& line : withPrefix(lines, "info depth 8 seldepth"))
        if (line.find(" pv ") != std::string::npos) pvLines.push_back(line);
    ASSERT_FALSE(pvLines.empty());
    EXPECT_NE(pvLines.back().find(" score mate 1 "), std::string::npos) << pvLines.back();
}

// The final line writes a mate as the iteration lines do, with its sign and
// distance in moves, and the depth of the last iteration.
TEST_F(GoTest, FinalLineWritesMatesAsMate) {
    struct Case {
        const char* fen;
        int depth;
        long long mate;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 8, 1},  // back-rank mate in one
        {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 8, 2},         // Kf7, then the rook mates on h1
        {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", 8, -1},         // Black to move is mated by Ra8
    };
    for (const Case& c : cases) {
        engine.send(std::string("position fen ") + c.fen);
        engine.send("go depth " + std::to_string(c.depth));
        std::vector<std::string> lines = untilBestMove();
        const std::optional<std::string> final = finalInfoLine(lines);
        ASSERT_TRUE(final.has_value()) << c.fen;
        EXPECT_EQ(infoScore(*final), (InfoScore{"mate", c.mate})) << c.fen << ": " << *final;
        EXPECT_EQ(infoNumber(*final, "depth"), c.depth) << c.fen << ": " << *final;
        EXPECT_GE(infoNumber(*final, "seldepth").value_or(0), 1) << c.fen << ": " << *final;
    }
}

TEST_F(GoTest, HugeDepthSearchesToTheDeepestIterationAndAnswers) {
    // Mate in one: every iteration is instant, so only the depth cap ends them.
    engine.send("position fen 7k/5Q2/6K1/8/8/8/8/8 w - - 0 1");
    for (const char* go : {"go depth 63", "go depth 1000000"}) {
        engine.send(go);
        std::vector<std::string> lines = untilBestMove(10000);
        int deepest = 0;
        // The second search starts from the first one's stored result.
        for (const std::string& line : lines)
            if (startsWith(line, "info depth ")) deepest = std::max(deepest, std::atoi(line.c_str() + 11));
        EXPECT_EQ(deepest, 63) << go;
        EXPECT_EQ(bestMoveOf(lines).substr(0, 2), "f7") << go;
    }
}

TEST_F(GoTest, RepetitionScoresZero) {
    // Black is a queen down, but the king's step back repeats the position of two moves ago.
    engine.send("position fen k7/8/8/8/8/7Q/8/K7 b - - 0 1 moves a8b8 h3h4 b8a8 h4h3");
    engine.send("go depth 5");
    std::vector<std::string> lines = untilBestMove();
    EXPECT_EQ(bestMoveOf(lines), "a8b8");
    const std::optional<std::string> final = finalInfoLine(lines);
    ASSERT_TRUE(final.has_value());
    EXPECT_EQ(infoScore(*final), (InfoScore{"cp", 0})) << *final;
}

TEST_F(GoTest, NoLegalMoveAtTheRootAnswersBestmoveNone) {
    struct Case {
        const char* position;
        const char* score;
    };
    const Case cases[] = {
        {"position fen 5k2/5P2/5K2/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},    // stalemate
        {"position fen R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "info depth 0 score mate 0"},  // checkmate
    };
    const std::vector<std::string> noMove = {"bestmove (none)"};
    for (const Case& c : cases) {
        engine.send(c.position);
        for (const char* go : {"go depth 3", "go wtime 1000 btime 1000", "go movetime 50", "go nodes 100"}) {
            std::vector<std::string> lines = engine.exchange(go, 5000);
            EXPECT_EQ(lines, (std::vector<std::string>{c.score, noMove[0]})) << c.position << " " << go;
        }
        // An infinite or ponder search gives its score at once and its bestmove on stop/ponderhit.
        EXPECT_EQ(engine.exchange("go infinite", 5000), std::vector<std::string>{c.score}) << c.position;
        EXPECT_EQ(engine.exchange("stop", 5000), noMove) << c.position;
        EXPECT_EQ(engine.exchange("go ponder", 5000), std::vector<std::string>{c.score}) << c.position;
        EXPECT_EQ(engine.exchange("ponderhit", 5000), noMove) << c.position;
        EXPECT_EQ(engine.exchange("stop", 5000), std::vector<std::string>{}) << c.position;
    }
    // The engine stays ready for the next search.
    engine.send("position startpos");
    engine.send("go depth 2");
    EXPECT_NE(bestMoveOf(untilBestMove()), "<none>");
}

TEST_F(GoTest, SingleLegalMoveAnswersAtOnceInATimedSearch) {
    // The king in the corner has one move; a 2-ply search is reported as depth 6.
    engine.send("position fen k7/2K5/8/8/8/8/8/1R6 b - - 0 1");
    engine.send("go wtime 100000 btime 100000");
    std::vector<std::string> lines = untilBestMove(5000);
    EXPECT_EQ(bestMoveOf(lines), "a8a7");
    EXPECT_EQ(withPrefix(lines, "info depth 6 seldepth").size(), 1u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "info depth 2"), 1);
    // The final line tells the depth that was searched.
    const std::optional<std::string> final = finalInfoLine(lines);
    ASSERT_TRUE(final.has_value());
    EXPECT_EQ(infoNumber(*final, "depth"), 2) << *final;
}


// The test mode over a small op.epd in the working directory.
class TestModeTest : public ::testing::Test {
protected:
    std::string directory;
    void SetUp() override {
        std::filesystem::path made;
        do made = std::filesystem::temp_directory_path() / ("tolm_epd_" + std::to_string(std::random_device{}()));
        while (!std::filesystem::create_directory(made));
        directory = made.string();
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // The engine inherits the working directory it is started in.
    std::unique_ptr<EngineProcess> startIn(const std::string& workingDirectory) {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(workingDirectory);
        auto engine = std::make_unique<EngineProcess>();
        std::filesystem::current_path(previous);
        return engine;
    }
};

TEST_F(TestModeTest, TimesEveryPositionThenAnswersAsBefore) {
    std::ifstream fixture(std::string(TOLM_TEST_DATA) + "/op.epd");
    ASSERT_TRUE(fixture.good());
    std::ofstream(directory + "/op.epd") << fixture.rdbuf();
    const std::unique_ptr<EngineProcess> started = startIn(directory);
    EngineProcess& engine = *started;
    ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner));

    std::vector<std::string> lines = engine.exchange("epd 3", 30000);
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(startsWith(lines[i], "Position " + std::to_string(i + 1) + ": ")) << lines[i];
        EXPECT_NE(lines[i].find(" ["), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].back(), ']') << lines[i];
    }
    // The reports and the input poll were off for the run only: a go is
    // answered, and a search that waits for "stop" reads it.
    engine.send("position startpos");
    engine.send("go depth 2");
    EXPECT_EQ(withPrefix(engine.readUntilPrefix("bestmove", 5000), "bestmove").size(), 1u);
    engine.send("go infinite");
    engine.send("isready");
    EXPECT_TRUE(engine.expect("readyok", 5000)) << "isready during the search";
    engine.send("stop");
    EXPECT_EQ(withPrefix(engine.readUntilPrefix("bestmove", 5000), "bestmove").size(), 1u);
}

// Positions done within the clock's tick must not pin the geometric mean at 0.
TEST_F(TestModeTest, InstantPositionsKeepTheMeanAboveZero) {
    std::ofstream file(directory + "/op.epd");
    for (int i = 0; i < 3; ++i) file << "k7/8/1Q6/8/8/8/8/6K1 w - -\n";  // mate in one, searched at once
    file.close();
    const std::unique_ptr<EngineProcess> started = startIn(directory);
    EngineProcess& engine = *started;
    ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner));
    const std::vector<std::string> lines = engine.exchange("epd 1", 30000);
    // The position lines are counted; any other line (once seen under a loaded
    // emulator) is printed with a failure, not counted.
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    const std::vector<std::string> positions = withPrefix(lines, "Position ");
    ASSERT_EQ(positions.size(), 3u) << all;
    for (const std::string& line : positions) EXPECT_EQ(line.find("[0,"), std::string::npos) << line;
}

TEST_F(TestModeTest, MissingFile) {
    const std::unique_ptr<EngineProcess> started = startIn(directory);
    EngineProcess& engine = *started;
    ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner));
    EXPECT_EQ(engine.exchange("epd 2"), std::vector<std::string>{"File not found"});
    // Nothing else changed: reports are still on.
    engine.send("go depth 1");
    EXPECT_TRUE(startsWith(engine.readUntilPrefix("bestmove").back(), "bestmove"));
}

}  // namespace
