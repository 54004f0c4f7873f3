// The FEN reader and writer, move text, and the replay of a "position" command,
// in process on the global position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_picker.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "driver/position_command.h"
#include "eval/evaluate.h"
#include "search/root_search.h"
#include "tests/support/epd_files.h"
#include "tests/support/option_globals.h"

namespace {

int square(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

class PositionText : public OptionGlobalsTest {
protected:
    // As after the engine's new-game reset: the legality test of the replay orders moves.
    static void SetUpTestSuite() {
        initTables();
        clearOrderingTables();
        clearGainTable();
    }

    static std::string fen() {
        char text[128];
        writeFen(text, sizeof text);
        return text;
    }

    // Runs f and returns what it wrote on standard output.
    template <class F>
    static std::string output(F f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(PositionText, FenRoundTrips) {
    const char* fens[] = {
        StartFen,
        "r3k2r/pppq1ppp/2npbn2/4p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R b KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1",
        "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
        "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1",
        "8/2B5/8/3k4/8/1b6/4K3/8 w - - 0 1",
    };
    for (const char* text : fens) {
        ASSERT_TRUE(readFen(text)) << text;
        EXPECT_EQ(fen(), text);
    }
}

// What a FEN must carry over: the rights with their king and rook squares, and
// the legal moves (perft 1, by text).
struct CastlingAndMoves {
    int rights;
    std::vector<int> squares;
    std::vector<std::string> moves;
    bool operator==(const CastlingAndMoves&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const CastlingAndMoves& c) {
        out << "rights " << c.rights << ", squares";
        for (int s : c.squares) out << ' ' << s;
        out << ", " << c.moves.size() << " moves:";
        for (const std::string& m : c.moves) out << ' ' << m;
        return out;
    }
};

CastlingAndMoves castlingAndMoves() {
    evaluate();
    CastlingAndMoves c;
    c.rights = currentState->castleRights;
    for (int index = 0; index < 4; ++index)
        if (c.rights & (1 << index))
            c.squares.insert(c.squares.end(), {castlingSquares.king[index & 1], castlingSquares.rook[index]});
    Move legal[LegalMoveCapacity];
    const int count = listLegalMoves(legal);
    for (int i = 0; i < count; ++i) {
        char text[6];
        moveToText(legal[i], text);
        c.moves.push_back(text);
    }
    std::sort(c.moves.begin(), c.moves.end());
    return c;
}

// The FEN of the current position, read back, gives the same rights and moves;
// the walk goes on from the position read back.
void expectFenReadsBack(const std::string& context) {
    char text[128];
    writeFen(text, sizeof text);
    const CastlingAndMoves before = castlingAndMoves();
    ASSERT_TRUE(readFen(text)) << text << " after " << context;
    EXPECT_EQ(castlingAndMoves(), before) << text << " after " << context;
}

// Every FEN the engine writes reads back as the same position: after rooks
// reach the back rank beyond the castling rook (a "K" would then name the
// outer one), and along walks from every position of both perft suites.
TEST_F(PositionText, EveryWrittenFenReadsBackWithItsRightsAndMoves) {
    struct Case {
        bool chess960;
        const char* line;
        const char* written;
    } cases[] = {
        {true, "position fen 4k3/8/8/8/8/8/7R/1K3R2 w K - 0 1 moves h2h1 e8d8", "3k4/8/8/8/8/8/8/1K3R1R w F - 2 1"},
        {true, "position fen 2r3k1/r7/8/8/8/8/8/4K3 b q - 0 1 moves a7a8 e1d1", "r1r3k1/8/8/8/8/8/8/3K4 b c - 2 1"},
        {true, "position fen 4k3/8/8/8/8/8/R7/2R1K3 w Q - 0 1 moves a2a1 e8d8", "3k4/8/8/8/8/8/8/R1R1K3 w C - 2 1"},
        {true, "position fen 4k3/8/8/8/8/8/6R1/1K5R w K - 0 1 moves g2g1 e8d8", "3k4/8/8/8/8/8/8/1K4RR w K - 2 1"},
        {false, "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves a1b1 h8g8", "r3k1r1/8/8/8/8/8/8/1R2K2R w Kq - 2 1"},
    };
    for (const Case& c : cases) {
        chess960Option = c.chess960;
        positionCommand(c.line);
        EXPECT_EQ(fen(), c.written) << c.line;
        expectFenReadsBack(c.line);
    }

    const std::string data = TOLM_TEST_DATA;
    for (const bool chess960 : {false, true}) {
        chess960Option = chess960;
        const std::vector<PerftCase> suite = readPerftCases(data + (chess960 ? "/chess960-perft.epd" : "/perft.epd"));
        ASSERT_FALSE(suite.empty());
        for (size_t i = 0; i < suite.size(); ++i) {
            ASSERT_TRUE(readFen(suite[i].fen.c_str())) << suite[i].fen;
            for (int ply = 0; ply < 16; ++ply) {
                expectFenReadsBack(suite[i].fen + ", ply " + std::to_string(ply));
                Move legal[LegalMoveCapacity];
                const int count = listLegalMoves(legal);
                if (count == 0) break;
                makeMoveAnySide(legal[(7 * static_cast<size_t>(ply) + i) % static_cast<size_t>(count)]);
            }
        }
    }
}

TEST_F(PositionText, StartPositionRecord) {
    // Fields past the fourth (half-move clock, move number) are not read.
    ASSERT_TRUE(readFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 99 80"));
    const PositionState& st = stateStack[0];
    EXPECT_EQ(currentState, &stateStack[0]);
    EXPECT_EQ(st.side, White);
    EXPECT_EQ(st.castleRights, 15);
    EXPECT_EQ(st.epSquare, 0);
    EXPECT_EQ(st.fiftyCount, 0);
    EXPECT_EQ(st.move, 0);
    EXPECT_EQ(keyHistoryCount, 0);
    EXPECT_EQ(keyHistory[0], st.key);
    // Bishop codes follow the colour of their square.
    EXPECT_EQ(board.bitboards[WhiteLightBishop], squareBit(square("f1")));
    EXPECT_EQ(board.bitboards[WhiteDarkBishop], squareBit(square("c1")));
    EXPECT_EQ(board.bitboards[BlackLightBishop], squareBit(square("c8")));
    EXPECT_EQ(board.bitboards[BlackDarkBishop], squareBit(square("f8")));
}

TEST_F(PositionText, UnknownLettersLeaveTheirSquareEmpty) {
    ASSERT_TRUE(readFen("4k3/8/8/8/8/8/8/4Kx1X w - - 0 1"));
    EXPECT_EQ(fen(), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
}

TEST_F(PositionText, EnPassantOnlyWhenAPawnCanTake) {
    struct Case {
        const char* fen;
        const char* expected;  // nullptr: no en-passant square
    } cases[] = {
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "e3"},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", nullptr},   // no Black pawn beside e4
        {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", "a6"},
        {"4k3/8/8/p7/7P/8/8/4K3 w - a6 0 1", nullptr},   // h4 is no neighbour of a5
        {"4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1", "h6"},
        {"4k3/8/P7/7p/8/8/8/4K3 w - h6 0 1", nullptr},   // a6 is no neighbour of h5
        {"4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1", nullptr},  // wrong side to move
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e9 0 1", nullptr},  // no such square
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(readFen(c.fen)) << c.fen;
        EXPECT_EQ(stateStack[0].epSquare, c.expected ? square(c.expected) : 0) << c.fen;
    }
}

TEST_F(PositionText, CastlingRightsNeedKingAndRookAtHome) {
    struct Case {
        const char* fen;
        int rights;  // 1 K, 2 k, 4 Q, 8 q
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
        {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", 2 | 4 | 8},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 2 | 8},
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1 | 2 | 4},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", 15},  // any order is understood
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(readFen(c.fen)) << c.fen;
        EXPECT_EQ(stateStack[0].castleRights, c.rights) << c.fen;
    }
}

// With "UCI_Chess960" on, castling letters name rooks: file letters
// (Shredder-FEN), or "KQkq" for the outer rook with a file letter for an inner
// one (X-FEN). Either is written back as it was read.
TEST_F(PositionText, Chess960FenRoundTripsInBothNotations) {
    chess960Option = true;
    struct Case {
        const char* fen;
        int rights;  // 1 K, 2 k, 4 Q, 8 q
    } cases[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 0 1", 15},
        {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 0 1", 1 | 4},
        {"q1bnrkr1/ppppp2p/2n2p2/4b1p1/2NP4/8/PPP1PPPP/QNB1RRKB w ge - 0 1", 2 | 8},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 15},
        {"rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1", 15},
        {"4k3/8/8/8/8/8/8/4KR1R w FK - 0 1", 1},  // "F" and "K" are both the king side: the first counts
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", 15},
        {"4k3/8/8/8/8/8/8/4K2R w Hq - 0 1", 1},  // no rook for "q"
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(readFen(c.fen)) << c.fen;
        EXPECT_EQ(stateStack[0].castleRights, c.rights) << c.fen;
    }
    for (const char* text : {cases[0].fen, cases[1].fen, cases[2].fen, cases[3].fen, cases[4].fen, cases[6].fen}) {
        ASSERT_TRUE(readFen(text));
        EXPECT_EQ(fen(), text);
    }
    ASSERT_TRUE(readFen("4k3/8/8/8/8/8/8/4KR1R w FK - 0 1"));
    EXPECT_EQ(fen(), "4k3/8/8/8/8/8/8/4KR1R w F - 0 1");

    // The two notations of one position are one position.
    ASSERT_TRUE(readFen("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"));
    const uint64_t shredder = stateStack[0].key;
    ASSERT_TRUE(readFen("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"));
    EXPECT_EQ(stateStack[0].key, shredder);

    // Off, the rights are standard chess's: a Shredder field of the standard
    // squares still reads, a king away from e has none.
    chess960Option = false;
    ASSERT_TRUE(readFen("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1"));
    EXPECT_EQ(stateStack[0].castleRights, 15);
    ASSERT_TRUE(readFen("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"));
    EXPECT_EQ(stateStack[0].castleRights, 0);
    EXPECT_EQ(fen(), "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w - - 0 1");
    ASSERT_TRUE(readFen(StartFen));
}

// Castling is "e1g1" with the option off and "e1h1" with it on; the other form
// is refused like any illegal move, and both reach the same position.
TEST_F(PositionText, CastlingTextFollowsTheOption) {
    const std::string opening = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 ";
    const char* castled = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 1";
    for (const bool on : {false, true}) {
        chess960Option = on;
        std::string said = output([&] { positionCommand((opening + (on ? "e1h1" : "e1g1")).c_str()); });
        EXPECT_EQ(said, "") << on;
        EXPECT_EQ(fen(), castled) << on;
        char text[6];
        moveToText(stateStack[0].move, text);
        EXPECT_STREQ(text, on ? "e1h1" : "e1g1");
        for (const char* refused : {on ? "e1g1" : "e1h1", on ? "e1h1q" : "e1g1q", on ? "e1h1r" : "e1g1n"}) {
            said = output([&] { positionCommand((opening + refused).c_str()); });
            EXPECT_EQ(said.rfind("info string ", 0), 0u) << refused;
        }
    }
    chess960Option = false;
    positionCommand("position startpos");
}

TEST_F(PositionText, UnsoundFenIsRefusedAndThePositionKept) {
    const char* kept = "r3k2r/pppq1ppp/2npbn2/4p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R b KQkq - 0 1";
    const char* refused[] = {
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // no Black king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w KQkq - 0 1",  // two White kings
        "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",                            // pawn on the first rank
        "p3k3/8/8/8/8/8/8/4K3 w - - 0 1",                            // pawn on the last rank
        "4k3/8/8/8/NNNNNNNN/NNNNNNNN/8/4K3 w - - 0 1",               // 17 White men
        "4k3/pppppppp/p7/8/8/8/8/4K3 b - - 0 1",                     // 9 Black pawns
        "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",                           // Black, not to move, in check
        "4k3/8/3N4/8/8/8/8/4K3 w - - 0 1",                           // ... by a knight
        "4k3/3P4/8/8/8/8/8/4K3 w - - 0 1",                           // ... by a pawn
        "4k3/8/8/8/8/8/8/4K2q b - - 0 1",                            // White, not to move, in check
        "", "   ", "rnbqkbnr/pppppppp", "rnbqkbnr/ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
        "8/8/8/0/8/8/8/8 w - - 0 1",
        // A side to move other than "w" or "b" (the rest would be read as the later fields).
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR - KQkq - 0 1",
    };
    for (const char* text : refused) {
        ASSERT_TRUE(readFen(kept));
        uint64_t key = stateStack[0].key;
        bool accepted = true;
        std::string said = output([&] { accepted = readFen(text); });
        EXPECT_FALSE(accepted) << text;
        EXPECT_EQ(said.rfind("info string ", 0), 0u) << text;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line for " << text;
        EXPECT_EQ(fen(), kept) << text;
        EXPECT_EQ(stateStack[0].key, key) << text;
    }
    // The same checks let sound positions through.
    EXPECT_TRUE(readFen("4k3/4p3/8/8/8/8/8/4R1K1 w - - 0 1"));  // the rook's line is blocked
    EXPECT_TRUE(readFen("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1"));    // the side in check is to move
}

TEST_F(PositionText, MoveTextBothWays) {
    ASSERT_TRUE(readFen("r3k2r/1P6/8/1N1pP3/8/8/8/R3K2R w KQkq d6 0 1"));
    ASSERT_EQ(stateStack[0].epSquare, square("d6"));
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        Move kind;
    } cases[] = {
        {"b7b8q", "b7", "b8", PromoteQueen},
        {"b7b8r", "b7", "b8", PromoteRook},
        {"b7b8n", "b7", "b8", PromoteKnight},
        {"b7a8b", "b7", "a8", PromoteLightBishop},  // a8 is light
        {"b7b8b", "b7", "b8", PromoteDarkBishop},   // b8 is dark
        {"e1g1", "e1", "g1", MoveCastle},
        {"e1c1", "e1", "c1", MoveCastle},
        {"e8g8", "e8", "g8", MoveCastle},
        {"a1c1", "a1", "c1", MoveNormal},  // a rook moving two squares is no castling
        {"e5d6", "e5", "d6", MoveEnPassant},
        {"b5d6", "b5", "d6", MoveNormal},  // a knight onto the en-passant square
        {"e1e2", "e1", "e2", MoveNormal},
    };
    for (const Case& c : cases) {
        Move move = textToMove(c.text);
        EXPECT_EQ(move, makeMoveCode(square(c.from), square(c.to), c.kind)) << c.text;
        char text[6];
        moveToText(move, text);
        EXPECT_STREQ(text, c.text);
    }
    for (const char* bad : {"i1a1", "a0a1", "a1a9", "a1", ""}) EXPECT_EQ(textToMove(bad), 0) << bad;
}

TEST_F(PositionText, ReplayKeepsTheGameKeys) {
    std::string said = output([] { positionCommand("position startpos moves e2e4 e7e5 g1f3"); });
    EXPECT_EQ(said, "");
    const PositionState& st = stateStack[0];
    EXPECT_EQ(currentState, &stateStack[0]);
    EXPECT_EQ(st.side, Black);
    EXPECT_EQ(st.epSquare, 0);
    EXPECT_EQ(st.fiftyCount, 1);
    EXPECT_EQ(previousOwnMove, makeMoveCode(square("e7"), square("e5")));
    // Only the keys a repetition can reach are kept: after e7e5 and after g1f3.
    ASSERT_EQ(keyHistoryCount, 1);
    EXPECT_EQ(keyHistory[1], st.key);
    uint64_t replayed = st.key;
    std::string text = fen();
    EXPECT_EQ(text, "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 1");
    // The incrementally made position equals the one set up from scratch.
    ASSERT_TRUE(readFen(text.c_str()));
    EXPECT_EQ(stateStack[0].key, replayed);

    positionCommand("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4");
    EXPECT_EQ(stateStack[0].epSquare, 0);
    EXPECT_EQ(previousOwnMove, 0);
    EXPECT_EQ(fen(), "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1");
}

TEST_F(PositionText, ReplayStopsAtTheFirstIllegalMove) {
    const char* afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    struct Case {
        const char* line;
        const char* fen;  // the position after the last good move
        const char* named;
    } cases[] = {
        {"position startpos moves e2e4 e2e4 d7d5", afterE4, "e2e4"},  // no piece of the side to move
        {"position startpos moves e2e5", StartFen, "e2e5"},
        {"position startpos moves e2e4 e8e7", afterE4, "e8e7"},        // the king walks into its pawn
        {"position startpos moves g1f3 g8f6 e1g1", "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 1",
         "e1g1"},                                                      // castling through the bishop
        {"position startpos moves e2e4 e7e5toolong", afterE4, "e7e5to"},
        {"position startpos moves e2e4 zz", afterE4, "zz"},
        {"position startpos moves e2e4 e7e8q", afterE4, "e7e8q"},
    };
    for (const Case& c : cases) {
        std::string said = output([&] { positionCommand(c.line); });
        EXPECT_EQ(said.rfind("info string ", 0), 0u) << c.line;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_EQ(fen(), c.fen) << c.line;
    }
}

TEST_F(PositionText, RefusedFenInAPositionCommandKeepsThePosition) {
    positionCommand("position startpos moves d2d4");
    std::string before = fen();
    output([] { positionCommand("position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4"); });
    EXPECT_EQ(fen(), before);
}

TEST_F(PositionText, LongMoveListsStayInsideTheKeyHistory) {
    std::string line = "position startpos moves";
    for (int i = 0; i < 700; ++i) line += " g1f3 g8f6 f3g1 f6g8";  // 2,800 moves
    output([&] { positionCommand(line.c_str()); });
    const std::string start = StartFen;
    EXPECT_EQ(fen().substr(0, start.size() - 4), start.substr(0, start.size() - 4));  // clocks aside
    EXPECT_LE(keyHistoryCount, 255);
    EXPECT_EQ(keyHistoryCount, stateStack[0].fiftyCount);
    EXPECT_EQ(keyHistory[keyHistoryCount], stateStack[0].key);

    positionCommand((line + " e2e4").c_str());
    EXPECT_EQ(keyHistoryCount, 0);
    EXPECT_EQ(keyHistory[0], stateStack[0].key);
}

}  // namespace
