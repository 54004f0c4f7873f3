// Searches over pipes that turn on rare moves: the defence and the win that
// only a promotion to a knight, rook or bishop gives, and en passant as the one
// answer to a check.
#include <cstdlib>
#include <string>
#include <vector>

#include "go_fixture.h"
#include "tests/support/info_line.h"

namespace {

class RareMoveTest : public GoTest {
protected:
    // The bestmove and the final line's score (side to move's view) of a depth
    // search; a mate counts as 100,000 for the side that mates.
    std::pair<std::string, int> search(const std::string& fen, int depth) {
        engine.send("position fen " + fen);
        engine.send("go depth " + std::to_string(depth));
        std::vector<std::string> lines = untilBestMove();
        const std::optional<std::string> final = finalInfoLine(lines);
        EXPECT_TRUE(final.has_value()) << fen;
        if (!final) return {"<none>", 0};
        const std::optional<InfoScore> score = infoScore(*final);
        EXPECT_TRUE(score.has_value()) << *final;
        if (!score) return {bestMoveOf(lines), 0};
        if (score->kind == "mate") return {bestMoveOf(lines), score->value > 0 ? 100000 : -100000};
        return {bestMoveOf(lines), static_cast<int>(score->value)};
    }
};

TEST_F(RareMoveTest, UnderpromotionIsTheOnlyDefenceIsFoundAndNotScoredAsMated) {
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
        const auto [move, score] = search(c.fen, 6);
        EXPECT_EQ(move, c.defence) << c.fen;
        // Mated in n would be about -32760; the defence leaves Black better.
        EXPECT_GT(score, 0) << c.fen;
    }
}

TEST_F(RareMoveTest, UnderpromotionIsTheOnlyWinIsFound) {
    // c7c8q allows d4c4+ and stalemate after the capture; the rook wins.
    const auto [move, score] = search("8/2P5/8/8/3r4/8/2K5/k7 w - - 0 1", 10);
    EXPECT_EQ(move, "c7c8r");
    EXPECT_GT(score, 300);
}

TEST_F(RareMoveTest, EnPassantThatBlocksTheCheckIsTheOnlyMove) {
    // The queen checks along f1-b5; the rooks, the knight and the d4 pawn cover
    // every king square. Taking d4 en passant puts a pawn on d3.
    const char* fen = "8/8/7R/1k1N4/3Pp3/8/8/R3KQ2 b - d3 0 1";
    engine.send(std::string("position fen ") + fen);
    EXPECT_EQ(legalMoves(), std::vector<std::string>{"e4d3"});
    EXPECT_EQ(search(fen, 3).first, "e4d3");
}

}  // namespace

namespace {

// Kings and rook triangulate: one position is reached by paths of different
// lengths, and a mate stored from the shorter path must not shorten the mate
// of the longer one. The shortest mate here is in 6; every claim must be at
// least that long.
TEST_F(RareMoveTest, TranspositionsNeverShortenAMate) {
    engine.send("position fen 8/8/1k2K3/2R2P2/8/8/8/8 w - - 0 1");
    engine.send("go depth 17");
    std::vector<std::string> lines = untilBestMove();
    int claims = 0;
    for (const std::string& line : lines) {
        size_t at = line.find(" score mate ");
        if (at == std::string::npos || !startsWith(line, "info depth ")) continue;
        ++claims;
        EXPECT_GE(std::atoi(line.c_str() + at + 12), 6) << line;
    }
    EXPECT_GT(claims, 0);
}

}  // namespace
