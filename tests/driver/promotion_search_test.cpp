// Searches over pipes where the game turns on a promotion to a knight, rook or
// bishop: the engine must see the defence and the win that only such a piece gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

struct Answer {
    std::string bestMove;
    std::string finalLine;  // "info nodes N score cp X"
};

Answer search(const std::string& fen, int depth) {
    EngineProcess engine;
    engine.send("position fen " + fen);
    engine.send("go depth " + std::to_string(depth));
    Answer answer;
    std::string previous;
    while (auto line = engine.readLine()) {
        if (startsWith(*line, "bestmove ")) {
            std::string rest = line->substr(9);
            answer.bestMove = rest.substr(0, rest.find(' '));
            answer.finalLine = previous;
            break;
        }
        previous = *line;
    }
    return answer;
}

// The score of the final line, from the side to move's point of view.
int finalScore(const Answer& answer) {
    size_t at = answer.finalLine.find(" score cp ");
    EXPECT_NE(at, std::string::npos) << answer.finalLine;
    return at == std::string::npos ? 0 : std::atoi(answer.finalLine.c_str() + at + 10);
}

TEST(Underpromotion, OnlyDefenceIsFoundAndNotScoredAsMated) {
    struct Case {
        const char* fen;
        const char* defence;
    };
    const Case cases[] = {
        // Rh3 mates after every move but g2g1n, whose knight covers h3 without giving check.
        {"qn6/pp6/8/5KN1/6Pk/R7/6p1/8 b - - 0 1", "g2g1n"},
        // In check, every evasion is a capture-promotion on h1; after any but the
        // knight, d3f2 mates. The knight covers f2 and g3.
        {"qn6/pp6/8/4B1K1/8/3N3k/6p1/4N2R b - - 0 1", "g2h1n"},
    };
    for (const Case& c : cases) {
        const Answer answer = search(c.fen, 6);
        EXPECT_EQ(answer.bestMove, c.defence) << c.fen;
        // Mated in n would be about -32760; the defence leaves Black better.
        EXPECT_GT(finalScore(answer), 0) << c.fen << ": " << answer.finalLine;
    }
}

TEST(Underpromotion, OnlyWinIsFound) {
    // c7c8q allows d4c4+ and stalemate after the capture; the rook wins.
    const Answer answer = search("8/2P5/8/8/3r4/8/2K5/k7 w - - 0 1", 10);
    EXPECT_EQ(answer.bestMove, "c7c8r");
    EXPECT_GT(finalScore(answer), 300) << answer.finalLine;
}

}  // namespace
