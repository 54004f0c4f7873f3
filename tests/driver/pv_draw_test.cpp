// The printed principal variations end where the game is drawn by rule, as a
// match manager checks them: the engine over pipes, every line it prints
// replayed here against the game, a position repeated within the fifty-move
// count (the game's moves included) or the count reaching 100 ending it.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_picker.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "go_fixture.h"

namespace {

// A game replayed on the test's own position, one FEN at a time, with its
// positions since the last capture or pawn move (placement, side, castling and
// en passant: what makes positions the same).
class Replay {
public:
    explicit Replay(const std::string& fen) : fen_(fen) { seen_.insert(identity()); }

    // Plays a move given as text; false when it is not legal here. drawn tells
    // whether the position reached is drawn by rule.
    bool play(const std::string& text, bool& drawn) {
        if (!readFen(fen_.c_str())) return false;
        const Move move = textToMove(text.c_str());
        Move legal[LegalMoveCapacity];
        const int count = listLegalMoves(legal);
        if (std::find(legal, legal + count, move) == legal + count) return false;
        const bool irreversible = board.squares[moveTo(move)] != 0 || (move & 0xF000) == MoveEnPassant ||
                                  board.squares[moveFrom(move)] < WhiteKnight;
        makeMoveAnySide(move);
        char buffer[128];
        writeFen(buffer, sizeof buffer);
        fen_ = buffer;
        const std::string position = identity();
        if (irreversible) {
            fifty_ = 0;
            seen_.clear();
        } else {
            ++fifty_;
        }
        drawn = fifty_ >= 100 || !seen_.insert(position).second;
        return true;
    }

    const std::string& fen() const { return fen_; }
    int fifty() const { return fifty_; }

private:
    std::string identity() const {
        std::istringstream in(fen_);
        std::string placement, side, castling, ep;
        in >> placement >> side >> castling >> ep;
        return placement + " " + side + " " + castling + " " + ep;
    }

    std::string fen_;
    int fifty_ = 0;
    std::set<std::string> seen_;
};

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

class PvDrawTest : public GoTest {
protected:
    static void SetUpTestSuite() {
        initTables();
        clearOrderingTables();
        clearGainTable();
    }

    // Searches the game to depth, and checks every principal-variation line
    // printed (iteration, multi-PV and stored-result lines): all its moves
    // legal, none after one that reaches a draw. Returns those lines' moves;
    // drawEnds counts the lines whose last move reaches a draw.
    std::vector<std::vector<std::string>> searchAndCheck(const std::string& fen, const std::vector<std::string>& game,
                                                         int depth, int& drawEnds) {
        std::string position = "position fen " + fen;
        if (!game.empty()) position += " moves";
        for (const std::string& m : game) position += " " + m;
        engine.send(position);
        engine.send("go depth " + std::to_string(depth));
        std::vector<std::vector<std::string>> lines;
        for (const std::string& line : untilBestMove()) {
            const size_t at = line.find(" pv ");
            if (!startsWith(line, "info ") || at == std::string::npos) continue;
            const std::vector<std::string> pv = words(line.substr(at + 4));
            lines.push_back(pv);
            Replay replay(fen);
            for (const std::string& m : game) {
                bool drawn;
                EXPECT_TRUE(replay.play(m, drawn)) << "game move " << m;
            }
            for (size_t i = 0; i < pv.size(); ++i) {
                bool drawn = false;
                if (!replay.play(pv[i], drawn)) {
                    ADD_FAILURE() << line << ": " << pv[i] << " illegal";
                    break;
                }
                if (drawn) {
                    EXPECT_EQ(i + 1, pv.size()) << line << ": goes on after the draw by " << pv[i];
                    ++drawEnds;
                    break;
                }
            }
        }
        EXPECT_FALSE(lines.empty());
        return lines;
    }
};

TEST_F(PvDrawTest, LineEndsWithTheMoveThatRepeatsAPositionOfTheGame) {
    // A queen down, Black steps back to b8: the position after the first a8b8.
    const std::string fen = "k7/8/8/8/8/7Q/8/K7 b - - 0 1";
    const std::vector<std::string> game = {"a8b8", "h3h4", "b8a8", "h4h3"};
    int drawEnds = 0;
    for (const auto& pv : searchAndCheck(fen, game, 8, drawEnds))
        EXPECT_EQ(pv, std::vector<std::string>{"a8b8"});
    EXPECT_GT(drawEnds, 0);

    // A drawn rook ending shuffled back and forth: every line of the two
    // searches (the second starts with the stored result) and of a multi-PV
    // search stops at its first repetition.
    const std::string rooks = "8/8/3k4/8/r7/8/4K3/7R w - - 0 1";
    const std::vector<std::string> shuffle = {"h1h2", "a4a5", "h2h1", "a5a4", "h1h2", "a4a5", "h2h1"};
    drawEnds = 0;
    searchAndCheck(rooks, shuffle, 9, drawEnds);
    searchAndCheck(rooks, shuffle, 9, drawEnds);
    engine.send("setoption name MultiPV value 3");
    searchAndCheck(rooks, shuffle, 8, drawEnds);
    EXPECT_GT(drawEnds, 0);
}

// 99 quiet plies of kings and rooks, no position repeated and no capture ever
// possible: each ply the first legal move that keeps it so.
std::vector<std::string> quietGame(const std::string& fen, int plies) {
    std::vector<std::string> game;
    Replay replay(fen);
    std::set<std::string> placements;
    for (int ply = 0; ply < plies; ++ply) {
        EXPECT_TRUE(readFen(replay.fen().c_str()));
        Move legal[LegalMoveCapacity];
        const int count = listLegalMoves(legal);
        std::string chosen;
        for (int i = 0; i < count && chosen.empty(); ++i) {
            char text[6];
            moveToText(legal[i], text);
            Replay next = replay;
            bool drawn = false;
            if (!next.play(text, drawn) || drawn || next.fifty() == 0) continue;
            readFen(next.fen().c_str());
            evaluate();
            const int us = currentState->side;
            // Nothing attacked on either side: no check, and no capture to come.
            const bool calm = !(currentState->attacks[us] & board.bitboards[us ^ 1]) &&
                              !(currentState->attacks[us ^ 1] & board.bitboards[us]);
            if (!calm) continue;
            chosen = text;
            replay = next;
        }
        EXPECT_FALSE(chosen.empty()) << "no quiet move at ply " << ply << " of " << replay.fen();
        if (chosen.empty()) break;
        game.push_back(chosen);
    }
    return game;
}

TEST_F(PvDrawTest, LineEndsWithTheMoveThatReachesTheFiftyMoveLimit) {
    const std::string fen = "8/8/3k4/8/r7/8/4K3/7R w - - 0 1";
    const std::vector<std::string> game = quietGame(fen, 99);
    ASSERT_EQ(game.size(), 99u);
    int drawEnds = 0;
    // An earlier search fills the tables with lines past the limit.
    searchAndCheck(fen, std::vector<std::string>(game.begin(), game.begin() + 90), 9, drawEnds);
    searchAndCheck(fen, std::vector<std::string>(game.begin(), game.begin() + 96), 9, drawEnds);
    // At 99 plies the first move of every line brings the count to 100.
    for (const auto& pv : searchAndCheck(fen, game, 9, drawEnds)) EXPECT_EQ(pv.size(), 1u);
    EXPECT_GT(drawEnds, 0);
    engine.send("setoption name MultiPV value 2");
    for (const auto& pv : searchAndCheck(fen, game, 8, drawEnds)) EXPECT_EQ(pv.size(), 1u);
}

}  // namespace
