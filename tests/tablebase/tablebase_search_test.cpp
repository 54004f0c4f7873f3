// The search over pipes with the tables set: the root keeps the moves of the
// best result and shows the tables' score, the paths a GUI may send, and the
// children's probes in tbhits.
#include <algorithm>
#include <thread>

#include "engine_with_tables.h"

namespace {

using TablebaseSearch = EngineWithTables;

// The oracle's positions of a material with the side to move's result wdl.
std::vector<const OraclePosition*> positionsOf(const std::string& material, int wdl) {
    std::vector<const OraclePosition*> found;
    for (const OraclePosition& p : oraclePositions())
        if (p.material == material && p.wdl == wdl && p.fen.find(" - - ") != std::string::npos) found.push_back(&p);
    return found;
}

TEST_F(TablebaseSearch, FromLostPositionsItPlaysAMoveOfTheLongestDtz) {
    for (const char* material : {"KQvK", "KRvK", "KBNvK", "KQvKR"}) {
        const std::vector<const OraclePosition*> lost = positionsOf(material, -2);
        ASSERT_GE(lost.size(), 2u) << material;
        for (const OraclePosition* p : {lost.front(), lost.back()}) {
            const ProbeAnswer a = probe(p->fen);
            // The loser's moves that resist longest: a reply's DTZ for the winner is
            // largest, and none of them gives the winner a capture or pawn move at once.
            int longest = 0;
            for (const auto& [move, result] : a.moves)
                if (result.first == "loss") longest = std::max(longest, result.second);
            const std::vector<std::string> lines = search(engine, "go movetime 100");
            const std::string best = bestMoveOf(lines);
            ASSERT_TRUE(a.moves.count(best)) << p->fen << " " << best;
            EXPECT_EQ(a.moves.at(best).first, "loss") << p->fen << " " << best;
            // A capture by the loser zeroes the count: its DTZ is the shortest, never chosen over a longer one.
            EXPECT_EQ(a.moves.at(best).second, longest) << p->fen << " " << best;
            const std::optional<std::string> final = finalInfoLine(lines);
            ASSERT_TRUE(final.has_value()) << p->fen;
            const std::optional<InfoScore> score = infoScore(*final);
            ASSERT_TRUE(score.has_value()) << *final;
            EXPECT_TRUE(*score == (InfoScore{"cp", -29900}) || (score->kind == "mate" && score->value < 0)) << *final;
            expectTbhitsWithNodes(lines);
        }
    }
}

TEST_F(TablebaseSearch, FromDrawnPositionsItReportsZeroAndKeepsTheDraw) {
    // Material up for the evaluation, drawn by the tables.
    for (const char* material : {"KRvKN", "KPvK", "KQvKR", "KBNvK"}) {
        const std::vector<const OraclePosition*> drawn = positionsOf(material, 0);
        ASSERT_FALSE(drawn.empty()) << material;
        const OraclePosition& p = *drawn.front();
        const ProbeAnswer a = probe(p.fen);
        const std::vector<std::string> lines = search(engine, "go movetime 100");
        for (const std::string& line : lines)
            if (infoScore(line)) {
                EXPECT_EQ(infoScore(line), (InfoScore{"cp", 0})) << p.fen << ": " << line;
            }
        const std::string best = bestMoveOf(lines);
        ASSERT_TRUE(a.moves.count(best)) << p.fen << " " << best;
        EXPECT_EQ(a.moves.at(best).first, "draw") << p.fen << " " << best;
    }
}

TEST_F(TablebaseSearch, InfoLinesHaveALegalPvAndTheWinsScore) {
    engine.send("position fen 8/8/8/4k3/8/8/3QK3/8 w - - 0 1");
    const std::vector<std::string> legal = legalMoves(engine);
    const std::vector<std::string> lines = search(engine, "go depth 8");
    int pvLines = 0;
    for (const std::string& line : lines) {
        const size_t pv = line.find(" pv ");
        if (pv == std::string::npos) continue;
        ++pvLines;
        const std::string first = line.substr(pv + 4, line.find(' ', pv + 4) - pv - 4);
        EXPECT_NE(std::find(legal.begin(), legal.end(), first), legal.end()) << line;
        const std::optional<InfoScore> score = infoScore(line);
        ASSERT_TRUE(score.has_value()) << line;
        EXPECT_TRUE(*score == (InfoScore{"cp", 29900}) || (score->kind == "mate" && score->value > 0)) << line;
        EXPECT_EQ(line.find("bound"), std::string::npos) << line;
    }
    EXPECT_GT(pvLines, 0);
    expectTbhitsWithNodes(lines);
    EXPECT_GT(infoNumber(*finalInfoLine(lines), "tbhits").value_or(0), 0);
}

TEST_F(TablebaseSearch, TheRootsOwnFiftyCountDecidesWhetherAWinStillConverts) {
    // Mate in 15 plies, after shuffling that leaves the count at 80 (a win) or 88 (the count reaches
    // 100 first: drawn by the rule, shown as the cursed win it is, and won with the rule off).
    struct Case {
        int shuffles;
        const char* rule50;
        InfoScore score;
    };
    const Case cases[] = {{20, "true", {"cp", 29900}}, {22, "true", {"cp", 1}}, {22, "false", {"cp", 29900}}};
    for (const Case& c : cases) {
        engine.exchange(std::string("setoption name Syzygy50MoveRule value ") + c.rule50);
        std::string moves;
        for (int i = 0; i < c.shuffles; ++i) moves += " a7a6 d3d2 a6a7 d2d3";
        engine.send("ucinewgame");
        engine.send("position fen 1Q6/K7/8/8/8/3k4/8/8 w - - 0 1 moves" + moves);
        const std::vector<std::string> lines = search(engine, "go depth 6");
        const std::optional<std::string> final = finalInfoLine(lines);
        ASSERT_TRUE(final.has_value()) << c.shuffles;
        const std::optional<InfoScore> score = infoScore(*final);
        ASSERT_TRUE(score.has_value()) << *final;
        EXPECT_TRUE(*score == c.score || (c.score.value > 1 && score->kind == "mate")) << c.shuffles << " " << *final;
    }
}

TEST_F(TablebaseSearch, NoProbesWithTheLimitAtZeroOrTheTablesOff) {
    engine.send("position fen 8/8/8/4k3/8/2n5/3RK3/8 w - - 0 1");
    EXPECT_GT(infoNumber(*finalInfoLine(search(engine, "go depth 8")), "tbhits").value_or(0), 0);
    for (const char* off : {"setoption name SyzygyProbeLimit value 0", "setoption name SyzygyPath value <empty>"}) {
        engine.exchange(off);
        engine.send("ucinewgame");
        engine.send("position fen 8/8/8/4k3/8/2n5/3RK3/8 w - - 0 1");
        const std::vector<std::string> lines = search(engine, "go depth 8");
        EXPECT_EQ(infoNumber(*finalInfoLine(lines), "tbhits"), 0) << off;
        expectTbhitsWithNodes(lines);
    }
}

TEST(TablebasePathsOverPipes, SeveralFoldersSpacesTwiceAndEmpty) {
    EngineProcess engine;
    ASSERT_TRUE(engine.readLine().has_value());
    ScratchFolder spaced("tolm tables with spaces");
    spaced.copyTables({"KQvK", "KRvK"});
    const std::string missing = (std::filesystem::path(spaced.text()) / "no such folder").string();
    const std::string both = missing + PathSeparator + spaced.text();
    const std::string counts = "info string Syzygy tables: 2 WDL and 2 DTZ files, up to 3 pieces";
    EXPECT_EQ(engine.exchange("setoption name SyzygyPath value " + both),
              (std::vector<std::string>{"info string tablebase folder " + missing + " cannot be read", counts}));
    // The same again, then the test tables beside it: every folder's files count.
    EXPECT_EQ(engine.exchange("setoption name SyzygyPath value " + spaced.text()), std::vector<std::string>{counts});
    EXPECT_EQ(engine.exchange("setoption name SyzygyPath value " + spaced.text()), std::vector<std::string>{counts});
    engine.send("position fen 8/8/8/4k3/8/8/3RK3/8 b - - 0 1");
    EXPECT_EQ(engine.exchange("probe").at(0), "wdl -2 dtz -26");
    engine.send("position fen 8/8/8/4k3/8/8/3PK3/8 w - - 0 1");  // KPvK: not in the two files
    EXPECT_EQ(engine.exchange("probe"), std::vector<std::string>{"no tablebase result: a table missing or refused"});
    for (const char* off : {"setoption name SyzygyPath value <empty>", "setoption name SyzygyPath value",
                            "setoption name syzygypath"}) {
        EXPECT_EQ(engine.exchange(off), std::vector<std::string>{"info string Syzygy tables off"}) << off;
        EXPECT_EQ(engine.exchange("probe"), std::vector<std::string>{"no tablebase result: no tables loaded"}) << off;
    }
}

TEST(TablebasePathsOverPipes, ANewPathWaitsForTheEndOfTheSearch) {
    EngineProcess engine;
    ASSERT_TRUE(engine.readLine().has_value());
    engine.send("position fen 8/8/8/4k3/8/8/3RK3/8 b - - 0 1");
    engine.send("go infinite");
    ASSERT_TRUE(engine.expect("info depth 2").has_value());
    // Answered at once, loaded after the bestmove line.
    const std::vector<std::string> during = engine.exchange("setoption name SyzygyPath value " + tableFolder());
    for (const std::string& line : during) EXPECT_FALSE(startsWith(line, "info string")) << line;
    engine.send("stop");
    std::vector<std::string> after = engine.readUntilPrefix("bestmove");
    after = engine.exchange("probe");
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after[0], "info string Syzygy tables: 35 WDL and 35 DTZ files, up to 4 pieces");
    EXPECT_EQ(after[1], "wdl -2 dtz -26");
}

// The children load the master's tables themselves and their probes count.
class TablebaseChildren : public EngineWithTables {
protected:
    TablebaseChildren() : EngineWithTables(2) {}
};

TEST_F(TablebaseChildren, TheirProbesShowInTbhits) {
    // A child at idle priority on a loaded machine may not join at all in one
    // short search: searches are repeated, the hash cleared, until one has.
    long long total = 0, children = 0;
    for (int attempt = 0; attempt < 20 && children == 0; ++attempt) {
        engine.send("ucinewgame");
        // Rooks and pawns to trade: many lines reach the tables after a capture.
        engine.send("position fen 8/5k2/3p4/3P2r1/8/2R2K2/8/8 w - - 0 1");
        const std::vector<std::string> lines = search(engine, "go depth 16");
        expectTbhitsWithNodes(lines);
        total = infoNumber(*finalInfoLine(lines), "tbhits").value_or(0);
        // The child's count since it started: only its probes of this search, while it is 0 before.
        for (const std::string& line : engine.exchange("counters"))
            if (startsWith(line, "counters slot 1 ")) children = infoNumber("info " + line, "tbhits").value_or(0);
    }
    EXPECT_GT(children, 0);
    EXPECT_GE(total, children);
}

}  // namespace
