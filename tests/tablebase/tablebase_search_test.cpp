// The search over pipes with the tables set: the root keeps the moves of the
// best result and shows the tables' score, the paths a GUI may send, and the
// children's probes in tbhits.
#include <algorithm>
#include <cctype>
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

// The piece letter on a square ("e4") of a FEN's board, or 0 for an empty one.
char pieceAt(const std::string& fen, const std::string& square) {
    int file = 0, rank = 7;
    for (const char c : fen.substr(0, fen.find(' '))) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            if (file == square[0] - 'a' && rank == square[1] - '1') return c;
            ++file;
        }
    }
    return 0;
}

// Plies from the position to the next capture or pawn move after a losing
// move: one for such a move itself, else one more than the winner's DTZ after it.
int pliesToZeroing(const std::string& fen, const std::string& move, int dtzAfter) {
    const bool zeroing = pieceAt(fen, move.substr(2, 2)) != 0 || std::toupper(pieceAt(fen, move.substr(0, 2))) == 'P';
    return zeroing ? 1 : dtzAfter + 1;
}

TEST_F(TablebaseSearch, FromLostPositionsItPlaysAMoveOfTheLongestDtz) {
    std::vector<std::string> fens;
    for (const char* material : {"KQvK", "KRvK", "KBNvK", "KQvKR"}) {
        const std::vector<const OraclePosition*> lost = positionsOf(material, -2);
        ASSERT_GE(lost.size(), 2u) << material;
        fens.push_back(lost.front()->fen);
        fens.push_back(lost.back()->fen);
    }
    // Taking the bishop leaves the longest DTZ after the move (25 against 15), yet
    // it is a capture: Kg6 puts the next capture or pawn move off longest.
    fens.push_back("8/8/8/6bK/r7/8/8/7k w - - 0 1");
    // Likewise the pawn's step: every king move resists longer.
    fens.push_back("8/8/8/8/8/1P1r4/8/4k2K w - - 0 1");
    for (const std::string& fen : fens) {
        const ProbeAnswer a = probe(fen);
        ASSERT_TRUE(startsWith(a.first, "wdl -2 ")) << fen << ": " << a.first;
        int longest = 0;
        for (const auto& [move, result] : a.moves)
            if (result.first == "loss") longest = std::max(longest, pliesToZeroing(fen, move, result.second));
        // The position's own DTZ is that of the most resisting move.
        EXPECT_EQ(a.first, "wdl -2 dtz -" + std::to_string(longest)) << fen;
        const std::vector<std::string> lines = search(engine, "go movetime 100");
        const std::string best = bestMoveOf(lines);
        ASSERT_TRUE(a.moves.count(best)) << fen << " " << best;
        EXPECT_EQ(a.moves.at(best).first, "loss") << fen << " " << best;
        EXPECT_EQ(pliesToZeroing(fen, best, a.moves.at(best).second), longest) << fen << " " << best;
        const std::optional<std::string> final = finalInfoLine(lines);
        ASSERT_TRUE(final.has_value()) << fen;
        const std::optional<InfoScore> score = infoScore(*final);
        ASSERT_TRUE(score.has_value()) << *final;
        EXPECT_TRUE(*score == (InfoScore{"cp", -29900}) || (score->kind == "mate" && score->value < 0)) << *final;
        expectTbhitsWithNodes(lines);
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
