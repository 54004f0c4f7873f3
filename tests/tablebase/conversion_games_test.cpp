// From won positions the engine, playing both sides at "go movetime 100",
// mates before the fifty-move rule: the root keeps the moves that zero
// soonest, and the loser's moves resist longest.
#include <sstream>

#include "engine_with_tables.h"

namespace {

// The fifty-move count of the engine's position, from its "d" FEN.
int fiftyCount(EngineProcess& engine) {
    for (const std::string& line : engine.exchange("d"))
        if (startsWith(line, "Fen: ")) {
            std::istringstream fields(line.substr(5));
            std::string placement, side, castling, ep;
            int count = -1;
            fields >> placement >> side >> castling >> ep >> count;
            return count;
        }
    return -1;
}

// The oracle's won position of the material with the largest DTZ.
const OraclePosition* hardestWin(const std::string& material) {
    const OraclePosition* hardest = nullptr;
    for (const OraclePosition& p : oraclePositions())
        if (p.material == material && p.wdl == 2 && p.fen.find(" - - ") != std::string::npos &&
            (hardest == nullptr || p.dtz > hardest->dtz))
            hardest = &p;
    return hardest;
}

class ConversionGame : public EngineWithTables, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConversionGame, MatesBeforeTheFiftyMoveRule) {
    const OraclePosition* start = hardestWin(GetParam());
    ASSERT_NE(start, nullptr);
    std::string moves;
    int plies = 0;
    for (;;) {
        engine.send("position fen " + start->fen + (moves.empty() ? "" : " moves" + moves));
        const std::vector<std::string> legal = legalMoves(engine);
        if (legal.empty()) break;
        const int count = fiftyCount(engine);
        ASSERT_LT(count, 100) << start->fen << " moves" << moves;
        ASSERT_LT(plies, 250) << start->fen << " moves" << moves;
        const std::vector<std::string> lines = search(engine, "go movetime 100");
        const std::string best = bestMoveOf(lines);
        ASSERT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << start->fen << " moves" << moves;
        moves += " " + best;
        ++plies;
    }
    // The game is over: the side to move is mated, not stalemated.
    EXPECT_EQ(engine.exchange("go depth 1"), (std::vector<std::string>{"info depth 0 score mate 0", "bestmove (none)"}))
        << start->fen << " moves" << moves;
    // The winner moves on the odd plies.
    EXPECT_EQ(plies % 2, 1) << start->fen << " moves" << moves;
    RecordProperty("plies", plies);
}

INSTANTIATE_TEST_SUITE_P(WonEndings, ConversionGame, ::testing::Values("KQvK", "KRvK", "KBNvK", "KQvKR"));

}  // namespace
