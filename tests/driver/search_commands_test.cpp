// Commands that arrive while a search runs or waits for "stop", and the limits
// that end a search by themselves, through the real binary over pipes: every
// go gets exactly one bestmove, for the position it was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "go_fixture.h"
#include "tests/support/info_line.h"

namespace {

const char* const QueenMate = "position fen k7/8/1K6/8/8/8/8/6Q1 w - - 0 1";
const std::string StartFenLine = "Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class SearchCommands : public GoTest {
protected:
    std::string fenLine() {
        for (const std::string& line : engine.exchange("d"))
            if (startsWith(line, "Fen: ")) return line;
        return "<no Fen line>";
    }

    std::string threadsDefault() {
        engine.send("uci");
        for (const std::string& line : engine.readUntil("uciok"))
            if (startsWith(line, "option name Threads ")) return line.substr(line.rfind(' ') + 1);
        return "<none>";
    }

    // Starts an analysis of the queen mate and lets it finish every depth.
    void waitingSearch(const char* go) {
        engine.send(QueenMate);
        engine.send(go);
        bool deepest = false;
        while (auto line = engine.readLine(20000))
            if ((deepest = startsWith(*line, "info depth 63"))) break;
        ASSERT_TRUE(deepest);
        EXPECT_TRUE(withPrefix(linesFor(300), "bestmove").empty());
    }

    // The move of the queen mate's position that a bestmove line must name.
    void expectQueenMateMove(const std::string& move) {
        engine.send(QueenMate);
        expectLegal(move);
    }
};

// A restarting option during a timed search: the search answers for its own
// position, and the option takes effect afterwards.
TEST_F(SearchCommands, RestartingOptionsWaitForTheBestMove) {
    engine.send("setoption name Threads value 1");
    engine.send("position startpos moves e2e4");
    auto start = Clock::now();
    engine.send("go wtime 60000 btime 60000");
    engine.send("setoption name Threads value 2");
    std::vector<std::string> lines = untilBestMove(30000);
    EXPECT_LT(msSince(start), 25000);
    std::string move = bestMoveOf(lines);
    engine.send("position startpos moves e2e4");
    expectLegal(move);
    EXPECT_TRUE(startsWith(move, "a7") || startsWith(move, "b7") || startsWith(move, "c7") ||
                startsWith(move, "d7") || startsWith(move, "e7") || startsWith(move, "f7") ||
                startsWith(move, "g7") || startsWith(move, "h7") || startsWith(move, "b8") ||
                startsWith(move, "g8"))
        << "a move of Black, who is to move after e2e4: " << move;
    EXPECT_EQ(threadsDefault(), "2");

    engine.send("position startpos moves e2e4");
    engine.send("go infinite");
    engine.send("setoption name Large memory pages value false");
    EXPECT_TRUE(withPrefix(linesFor(300), "bestmove").empty());
    engine.send("stop");
    move = bestMoveOf(untilBestMove(5000));
    engine.send("position startpos moves e2e4");
    expectLegal(move);
    // The restart sets the start position.
    engine.send("position startpos moves e2e4");
    engine.send("setoption name Large memory pages value true");
    EXPECT_EQ(fenLine(), StartFenLine);
}

// A search that has finished its depths and waits is still a search: resets,
// option changes and "position" do not touch it, and it answers on stop/ponderhit.
TEST_F(SearchCommands, WaitingSearchKeepsItsResult) {
    const char* const held[] = {"uci", "ucinewgame", "setoption name Clear Hash", "setoption name Hash value 32",
                                "position startpos", "go depth 3"};
    for (const char* line : held) {
        for (const char* go : {"go infinite", "go ponder"}) {
            waitingSearch(go);
            engine.send(line);
            std::vector<std::string> lines = linesFor(300);
            EXPECT_TRUE(withPrefix(lines, "bestmove").empty()) << line << " / " << go;
            engine.send(std::string(go) == "go ponder" ? "ponderhit" : "stop");
            lines = untilBestMove(5000);
            std::string move = bestMoveOf(lines);
            ASSERT_FALSE(lines.empty()) << line;
            const std::optional<std::string> final = finalInfoLine(lines);
            ASSERT_TRUE(final.has_value()) << line;
            EXPECT_GT(infoNumber(*final, "nodes").value_or(0), 0) << line;
            EXPECT_EQ(infoNumber(*final, "depth"), 63) << line;  // every depth was searched
            expectQueenMateMove(move);
            // Exactly one answer.
            EXPECT_EQ(engine.exchange("stop"), std::vector<std::string>{}) << line;
        }
    }
    // The held reset happens after the bestmove: the start position is set again.
    waitingSearch("go infinite");
    engine.send("ucinewgame");
    engine.send("stop");
    untilBestMove(5000);
    EXPECT_EQ(fenLine(), StartFenLine);
}

TEST_F(SearchCommands, NodeMateAndDepthLimitsEndTheSearch) {
    engine.send("setoption name Threads value 1");
    engine.send("position startpos");
    engine.send("go nodes 20000");
    std::vector<std::string> lines = untilBestMove(10000);
    expectLegal(bestMoveOf(lines));
    const std::optional<std::string> final = finalInfoLine(lines);
    ASSERT_TRUE(final.has_value());
    long long nodes = infoNumber(*final, "nodes").value_or(0);
    EXPECT_GE(nodes, 20000);
    EXPECT_LT(nodes, 20000 + 3 * 16384);

    // A back-rank mate in 1: the search stops once it has found it.
    engine.send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    engine.send("go mate 1");
    EXPECT_EQ(bestMoveOf(untilBestMove(10000)), "d1d8");
    // Without a mate in reach the search still ends by itself.
    engine.send("position startpos");
    engine.send("go mate 1");
    expectLegal(bestMoveOf(untilBestMove(20000)));

    // Depth 0 and negative depths still search one ply.
    for (const char* go : {"go depth 0", "go depth -3"}) {
        engine.send("ucinewgame");  // no stored result to start from
        engine.send("position startpos");
        engine.send(go);
        lines = untilBestMove(5000);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "info depth 1"), lines.end()) << go;
        expectLegal(bestMoveOf(lines));
    }
}

TEST_F(SearchCommands, ClockAndDepthCombineInAnyOrder) {
    engine.send("position startpos");
    for (const char* go : {"go movetime 100 depth 30", "go depth 30 movetime 100",
                           "go wtime 1000 btime 1000 depth 40", "go depth 40 wtime 1000 btime 1000"}) {
        auto start = Clock::now();
        engine.send(go);
        std::vector<std::string> lines = untilBestMove(10000);
        // Generous for a loaded machine and a sanitizer build; the depth alone would take minutes.
        EXPECT_LT(msSince(start), 8000) << go;
        expectLegal(bestMoveOf(lines));
    }
}

TEST_F(SearchCommands, AnyWhiteSpaceSeparatesWords) {
    engine.send("isready ");
    EXPECT_EQ(engine.readLine(5000), std::optional<std::string>("readyok"));
    engine.send("\tisready");
    EXPECT_EQ(engine.readLine(5000), std::optional<std::string>("readyok"));
    engine.send("position\tstartpos\tmoves\te2e4");
    EXPECT_EQ(fenLine(), "Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    engine.send("go  infinite");
    EXPECT_TRUE(withPrefix(linesFor(200), "bestmove").empty());
    engine.send("stop ");
    EXPECT_EQ(withPrefix(untilBestMove(5000), "bestmove").size(), 1u);
}

// A line whose end has not come yet (a writer that sends it in parts) must not
// stall the search: the timed search ends on time, and the line acts once whole.
TEST_F(SearchCommands, HalfALineDoesNotHoldUpTheSearch) {
    engine.send("position startpos");
    engine.send("go movetime 200");
    linesFor(50);
    engine.sendRaw("isre");
    std::vector<std::string> lines = untilBestMove(8000);
    ASSERT_EQ(withPrefix(lines, "bestmove").size(), 1u) << "no bestmove while half a line waits";
    engine.sendRaw("ady\n");
    EXPECT_EQ(engine.readLine(5000), std::optional<std::string>("readyok"));
    expectLegal(bestMoveOf(lines));
}

}  // namespace
