// Chess960 over pipes: castling moves sent as the king taking its own rook,
// played in a moves list and found by the search, with one process and with two.
#include <string>
#include <vector>

#include "go_fixture.h"

namespace {

// The moves of the last line with a principal variation.
std::string lastPv(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const size_t at = it->find(" pv ");
        if (at != std::string::npos) return it->substr(at + 4);
    }
    return "";
}

class Chess960Search : public GoTest {
protected:
    void SetUp() override {
        GoTest::SetUp();
        ASSERT_EQ(engine.exchange("setoption name UCI_Chess960 value true"), std::vector<std::string>{});
    }

    std::string fenAfter(const std::string& position) {
        engine.send(position);
        for (const std::string& line : engine.exchange("d"))
            if (startsWith(line, "Fen: ")) return line.substr(5);
        return "<no fen>";
    }

    // Searches the position; the bestmove must be legal and the final PV
    // must replay without a refused move. Returns the bestmove.
    std::string searchAndCheck(const std::string& position, int depth) {
        engine.send(position);
        const std::vector<std::string> legal = legalMoves();
        engine.send(position);
        engine.send("go depth " + std::to_string(depth));
        const std::vector<std::string> lines = untilBestMove(60000);
        EXPECT_TRUE(withPrefix(lines, "info string").empty()) << position;
        const std::string best = bestMoveOf(lines);
        EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << best << " after " << position;
        const std::string pv = lastPv(lines);
        EXPECT_FALSE(pv.empty()) << position;
        const std::string withMoves = position.find(" moves ") == std::string::npos ? position + " moves " : position + " ";
        EXPECT_EQ(engine.exchange(withMoves + pv), std::vector<std::string>{}) << "pv " << pv << " after " << position;
        return best;
    }
};

// Castling mates along the f-file: once with the rook landing on the king's
// origin (king f1), once with the king staying on g1.
TEST_F(Chess960Search, CastlingIsPlayedAndFound) {
    struct Case {
        const char* fen;
        const char* castling;
        const char* after;
    } cases[] = {
        {"4rkr1/4p1p1/8/8/8/8/8/5K1R w H - 0 1", "f1h1", "4rkr1/4p1p1/8/8/8/8/8/5RK1 b - - 0 1"},
        {"4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4rkr1/4p1p1/8/8/8/8/8/5RK1 b - - 0 1"},
    };
    for (const Case& c : cases) {
        const std::string position = std::string("position fen ") + c.fen;
        EXPECT_EQ(fenAfter(position + " moves " + c.castling), c.after);
        engine.send(position);
        engine.send("go depth 6");
        EXPECT_EQ(bestMoveOf(untilBestMove()), c.castling) << c.fen;
    }
}

// Start positions in X-FEN, both sides castled in the moves list, then searched.
TEST_F(Chess960Search, GamesWithCastlingInTheMoveListAreSearched) {
    struct Case {
        const char* position;
        const char* after;
    } cases[] = {
        {"position fen qbnnrkbr/pppppppp/8/8/8/8/PPPPPPPP/QBNNRKBR w KQkq - 0 1 moves h2h3 h7h6 g1h2 g8h7 f1h1 f8h8",
         "qbnnrrk1/pppppppb/7p/8/8/7P/PPPPPPPB/QBNNRRK1 w - - 0 1"},
        // The f1 rook takes its right with it, and the king stays on g1 to castle with h1.
        {"position fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1 moves f2f4 f7f5 f1f3",
         "bbqnnrkr/ppppp1pp/8/5p2/5P2/5R2/PPPPP1PP/BBQNN1KR b Kkq - 1 1"},
        {"position fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1 moves f2f4 f7f5 f1f3 f8f6 g1h1 g8h8",
         "bbqnnrk1/ppppp1pp/5r2/5p2/5P2/5R2/PPPPP1PP/BBQNNRK1 w - - 0 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fenAfter(c.position), c.after) << c.position;
        searchAndCheck(c.position, 8);
    }
    // Castling still open for both sides deep in the tree.
    searchAndCheck("position fen nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w KQkq - 0 1 moves g2g3 g7g6 f1g2 f8g7", 9);
}

// Children search split points of a Chess960 game: they need its rooks.
TEST_F(Chess960Search, TwoProcessesPlayLegalChess960) {
    EngineProcess two({}, {}, 2);
    ASSERT_EQ(two.readLine(), std::optional<std::string>(Banner));
    ASSERT_EQ(two.exchange("setoption name UCI_Chess960 value true"), std::vector<std::string>{});
    const std::string position =
        "position fen nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w KQkq - 0 1 moves g2g3 g7g6 f1g2 f8g7 b2b3 b7b6";
    two.send(position);
    const std::vector<std::string> legal = ::legalMoves(two);
    for (int depth : {10, 12}) {
        two.send(position);
        two.send("go depth " + std::to_string(depth));
        const std::vector<std::string> lines = two.readUntilPrefix("bestmove", 60000);
        EXPECT_TRUE(withPrefix(lines, "info string").empty());
        const std::string best = bestMoveOf(lines);
        EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << best;
        EXPECT_EQ(two.exchange(position + " " + lastPv(lines)), std::vector<std::string>{}) << lastPv(lines);
    }
}

}  // namespace
