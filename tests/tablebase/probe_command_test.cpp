// The probe command over pipes, as a script reads it: every position of the
// independent prober's set, and the positions it refuses.
#include <cstdio>
#include <sstream>

#include "engine_with_tables.h"

namespace {

using ProbeCommand = EngineWithTables;

const char* classGroup(const std::string& name) {
    if (name == "win" || name == "cursed-win") return "winning";
    if (name == "draw") return "drawing";
    return "losing";
}

TEST_F(ProbeCommand, EveryOraclePositionAndEachMoveHaveTheOraclesResult) {
    const std::vector<OraclePosition>& positions = oraclePositions();
    ASSERT_EQ(positions.size(), 3320u);
    // In batches: the answers of a batch fit the pipe while the next is sent.
    constexpr size_t Batch = 50;
    int wrong = 0;
    for (size_t start = 0; start < positions.size(); start += Batch) {
        const size_t end = std::min(positions.size(), start + Batch);
        for (size_t i = start; i < end; ++i) engine.send("position fen " + positions[i].fen + "\nprobe");
        const std::vector<ProbeAnswer> answers = probeAnswers(engine.exchange(""));
        ASSERT_EQ(answers.size(), end - start) << positions[start].fen;
        for (size_t i = start; i < end; ++i) {
            const OraclePosition& p = positions[i];
            const ProbeAnswer& a = answers[i - start];
            std::map<std::string, std::vector<std::string>> groups;
            for (const auto& [move, result] : a.moves) groups[classGroup(result.first)].push_back(move);
            const bool same = a.first == "wdl " + std::to_string(p.wdl) + " dtz " + std::to_string(p.dtz) &&
                              groups["winning"] == p.moves[0] && groups["drawing"] == p.moves[1] &&
                              groups["losing"] == p.moves[2];
            if (!same && ++wrong <= 10) ADD_FAILURE() << p.fen << ": " << a.first;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ProbeCommand, EachMovesDtzIsThatOfThePositionAfterIt) {
    // Black's king can only lose, slowest by the moves whose DTZ for White is largest.
    const ProbeAnswer a = probe("8/8/8/8/8/1B6/7B/1K3k2 b - - 0 1");
    EXPECT_EQ(a.first, "wdl -2 dtz -31");
    ASSERT_EQ(a.moves.size(), 4u);
    EXPECT_EQ(a.moves.at("f1g2"), std::make_pair(std::string("loss"), 30));
    // Each answer agrees with probing the position after the move.
    for (const auto& [move, result] : a.moves) {
        engine.send("position fen 8/8/8/8/8/1B6/7B/1K3k2 b - - 0 1 moves " + move);
        const std::vector<ProbeAnswer> after = probeAnswers(engine.exchange("probe"));
        ASSERT_EQ(after.size(), 1u) << move;
        EXPECT_EQ(after[0].first, "wdl 2 dtz " + std::to_string(result.second)) << move;
    }
}

TEST_F(ProbeCommand, PositionsOutsideTheTablesGiveTheirReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"position startpos", "no tablebase result: castling rights"},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "no tablebase result: castling rights"},
        {"position fen 4k3/8/8/8/8/8/8/R2QK2R w - - 0 1", "no tablebase result: too many pieces"},
        {"position fen 8/8/4k3/8/8/2K5/8/8 w - - 0 1", "wdl 0 dtz 0"},  // the bare kings need no file
    };
    for (const auto& [position, answer] : cases) {
        engine.send(position);
        const std::vector<std::string> lines = engine.exchange("probe");
        ASSERT_FALSE(lines.empty()) << position;
        EXPECT_EQ(lines[0], answer) << position;
    }
    EXPECT_EQ(engine.exchange("setoption name SyzygyPath value <empty>"),
              std::vector<std::string>{"info string Syzygy tables off"});
    engine.send("position fen 8/8/8/8/8/1B6/7B/1K3k2 b - - 0 1");
    EXPECT_EQ(engine.exchange("probe"), std::vector<std::string>{"no tablebase result: no tables loaded"});
}

}  // namespace
