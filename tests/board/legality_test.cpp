// The move tests: legality of pinned and en-passant moves, validity of stored
// codes against the generators, check recognition against made moves, threat
// answers and the exchange test.
#include "board/legality.h"
#include "board/unreachable_check.h"
#include "movegen_test_helpers.h"

using namespace movegen_test;

namespace {

bool legal(const char* m) {
    return currentState->side == White ? isLegalMove<White>(move(m)) : isLegalMove<Black>(move(m));
}
bool valid(Move m) { return currentState->side == White ? isValidMove<White>(m) : isValidMove<Black>(m); }
bool checks(Move m) { return currentState->side == White ? givesCheck<White>(m) : givesCheck<Black>(m); }
bool answers(const char* m, Bitboard threat) {
    return currentState->side == White ? answersThreat<White>(move(m), threat) : answersThreat<Black>(move(m), threat);
}
bool see(const char* m, int margin) {
    return currentState->side == White ? seeAtLeast<White>(move(m), margin) : seeAtLeast<Black>(move(m), margin);
}
bool inCheckNow() {
    return currentState->attacks[currentState->side ^ 1] & board.bitboards[WhiteKing + currentState->side];
}
Bitboard at(const char* square) { return squareBit(makeSquare(square[0] - 'a', square[1] - '1')); }

TEST(IsLegalMove, PinsAndEnPassantExposure) {
    setPosition("4k3/8/8/4b3/8/8/1B6/K7 w - - 0 1");
    for (const char* m : {"b2c3", "b2d4", "b2e5"}) EXPECT_TRUE(legal(m)) << m;
    for (const char* m : {"b2a3", "b2c1"}) EXPECT_FALSE(legal(m)) << m;

    setPosition("8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1");
    EXPECT_FALSE(legal("b5c6"));
    setPosition("8/8/8/KPp5/7r/8/8/4k3 w - c6 0 1");
    EXPECT_TRUE(legal("b5c6"));
    // The captured pawn was the only piece between the king and a bishop.
    setPosition("b3k3/8/8/3pP3/8/8/6K1/8 w - d6 0 1");
    EXPECT_FALSE(legal("e5d6"));
    EXPECT_TRUE(legal("e5e6"));
    // The same exposures for Black.
    setPosition("4K3/8/8/8/kpP4R/8/8/8 b - c3 0 1");
    EXPECT_FALSE(legal("b4c3"));
}

TEST(IsValidMove, StoredCodesByCase) {
    struct Case {
        const char* fen;
        const char* move;
        Move kind;  // replaces the kind the board implies when not MoveNormal
        bool valid;
    };
    const Case cases[] = {
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", MoveNormal, false},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", MoveNormal, true},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", PromoteDarkBishop, false},  // e8 is light
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", PromoteLightBishop, true},
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1e2", MoveNormal, false},  // attacked by the rook
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1f1", MoveNormal, true},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1f1", MoveNormal, false},  // along the checking rank
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1f2", MoveNormal, true},
        {"4k3/8/8/1b6/8/8/4K3/8 w - - 0 1", "e2f1", MoveNormal, false},  // along the checking diagonal
        {"4k3/8/8/1b6/8/8/4K3/8 w - - 0 1", "e2e1", MoveNormal, true},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", MoveNormal, true},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2e4", MoveNormal, false},  // the path is blocked
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", MoveEnPassant, false},  // no en-passant square
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e3", PromoteQueen, false},  // promotion off the last rank
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e1e2", MoveNormal, false},  // own piece
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e8e7", MoveNormal, false},  // enemy piece
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "h1h8", MoveCastle, false},   // castling by a rook
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1f1", MoveCastle, false},   // castling to no rook square
    };
    for (const Case& c : cases) {
        setPosition(c.fen);
        Move m = move(c.move);
        if (c.kind != MoveNormal) m = static_cast<Move>((m & 0x0FFF) | c.kind);
        EXPECT_EQ(valid(m), c.valid) << c.fen << " " << c.move;
    }
}

// An en-passant capture that lands between the king and a checking slider:
// the evasion generator gives it, the validity test accepts it as stored, and
// the legality test and the legal list agree on pins and rank exposure.
TEST(EnPassant, CaptureThatBlocksACheck) {
    struct Case {
        const char* fen;
        const char* capture;
        bool legal;
    };
    const Case cases[] = {
        {"8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1", "e4d3", true},
        {"4kq2/8/8/3pP3/1K6/8/8/8 w - d6 0 1", "e5d6", true},
        {"8/8/4B3/8/2pP4/1k4R1/8/4K3 b - d3 0 1", "c4d3", false},   // the capturer is pinned
        {"8/8/8/8/2kPp2R/8/8/4KQ2 b - d3 0 1", "e4d3", false},      // both pawns leave the rank
    };
    for (const Case& c : cases) {
        setPosition(c.fen);
        ASSERT_TRUE(inCheckNow()) << c.fen;
        const Move m = move(c.capture);
        ASSERT_EQ(m & 0xF000, MoveEnPassant) << c.fen;
        for (Bitboard targets : {~Bitboard(0), board.bitboards[currentState->side ^ 1]}) {
            MoveWord words[256];
            currentState->targets = targets;
            if (currentState->side == White) generateEvasions<White>(words);
            else generateEvasions<Black>(words);
            EXPECT_NE(wordOf(words, m), 0u) << c.fen;
        }
        EXPECT_TRUE(valid(m)) << c.fen;
        EXPECT_EQ(legal(c.capture), c.legal) << c.fen;
        Move moves[LegalMoveCapacity];
        const int count = listLegalMoves(moves);
        EXPECT_EQ(std::count(moves, moves + count, m), c.legal ? 1 : 0) << c.fen;
    }
}

// Every 16-bit code, at the root and after each move of every step-th position:
// valid exactly when the generators produce it. Returns the castling moves met.
int expectValidExactlyWhenGenerated(const std::vector<PerftCase>& suite, size_t step) {
    int nodes = 0, castlings = 0;
    for (size_t i = 0; i < suite.size(); i += step) {
        setPosition(suite[i].fen);
        walkTree(1, [&] {
            ++nodes;
            const int us = currentState->side;
            MoveWord words[512];
            currentState->targets = board.bitboards[us ^ 1];
            MoveWord* end = us == White ? generateCaptures<White>(words) : generateCaptures<Black>(words);
            if (us == White) generateQuietMoves<White>(end);
            else generateQuietMoves<Black>(end);
            std::set<Move> expected;
            for (MoveWord* w = words; *w; ++w) expected.insert(static_cast<Move>(*w));
            // In check, a stored king move along the checking line is refused
            // (the quiet generator is never used there and does not know).
            for (auto it = expected.begin(); it != expected.end();) {
                const bool kingMove = board.squares[moveFrom(*it)] >= WhiteKing;
                bool exposed = false;
                if (kingMove && !isCastle(*it) && inCheckNow()) {
                    makeMoveAnySide(*it);
                    exposed = kingAttacked(us);
                    unmakeMoveAnySide(*it);
                }
                it = exposed ? expected.erase(it) : std::next(it);
            }
            castlings += static_cast<int>(std::count_if(expected.begin(), expected.end(), isCastle));
            char fen[100];
            writeFen(fen, sizeof fen);
            for (int code = 0; code < 65536; ++code) {
                const Move m = static_cast<Move>(code);
                ASSERT_EQ(valid(m), expected.count(m) == 1) << fen << " " << text(m) << " kind " << (code >> 12);
            }
        });
        if (::testing::Test::HasFailure()) return castlings;
    }
    EXPECT_GT(nodes, 300);
    return castlings;
}

TEST(IsValidMove, AcceptsExactlyTheGeneratedMoves) { expectValidExactlyWhenGenerated(perftSuite(), 6); }

TEST(IsValidMove, AcceptsExactlyTheGeneratedChess960Moves) {
    const Chess960Mode chess960;
    EXPECT_GT(expectValidExactlyWhenGenerated(chess960PerftSuite(), 24), 20);
}

TEST(GivesCheck, DesignedCases) {
    // Promotion next to the king along the last rank, whatever the piece.
    setPosition("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(checks(move("e7e8q")));
    EXPECT_TRUE(checks(move("e7e8n")));
    // A promoted queen checking down the file is not recognised.
    setPosition("8/4P3/8/8/8/8/8/K3k3 w - - 0 1");
    EXPECT_FALSE(checks(move("e7e8q")));
    // Discovered check by a knight leaving the bishop's diagonal; castling never checks.
    setPosition("8/7k/8/8/8/3N4/7P/1B2K2R w K - 0 1");
    EXPECT_TRUE(checks(move("d3b4")));
    EXPECT_FALSE(checks(move("e1g1")));
}

// For every legal move but castling, en passant and promotions, givesCheck
// tells exactly whether the enemy king stands attacked after the move.
TEST(GivesCheck, MatchesMadeMoves) {
    const std::vector<PerftCase> suite = perftSuite();
    int compared = 0;
    for (size_t i = 0; i < suite.size(); ++i) {
        setPosition(suite[i].fen);
        walkTree(1, [&] {
            Move moves[LegalMoveCapacity];
            const int count = listLegalMoves(moves);
            const int us = currentState->side;
            for (int j = 0; j < count; ++j) {
                const Move m = moves[j];
                if (isSpecial(m) || isCastle(m)) continue;
                const bool said = checks(m);
                makeMoveAnySide(m);
                const bool real = kingAttacked(us ^ 1);
                unmakeMoveAnySide(m);
                ++compared;
                EXPECT_EQ(said, real) << text(m);
            }
        });
        if (HasFailure()) return;
    }
    EXPECT_GT(compared, 5000);
}

TEST(AnswersThreat, MovingAwayOrNewlyDefending) {
    struct Case {
        const char* fen;
        const char* move;
        const char* threat;  // nullptr: no threat
        bool result;
    };
    const Case cases[] = {
        {"4k3/8/8/8/1p6/2N5/8/4K3 w - - 0 1", "c3e4", nullptr, false},
        // The threatened piece moves away, whatever its kind.
        {"4k3/8/8/8/1p6/2N5/8/4K3 w - - 0 1", "c3e4", "c3", true},
        {"4k3/8/8/8/8/8/2P5/4K3 w - - 0 1", "c2c3", "c2", true},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", "c1d2", "c1", true},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "h1h3", "h1", true},
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", "a1a5", "a1", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d2", "e1", true},
        // A bishop moving next to the threatened piece on a diagonal; not one that already defended it.
        {"4k3/8/8/8/1p6/2N5/8/2B1K3 w - - 0 1", "c1d2", "c3", true},
        {"4k3/8/8/8/1p6/2N5/8/2B1K3 w - - 0 1", "c1b2", "c3", true},
        {"4k3/8/8/8/1p6/2N5/8/2B1K3 w - - 0 1", "c1e3", "c3", false},
        {"4k3/8/8/8/1p6/2N5/8/4B1K1 w - - 0 1", "e1d2", "c3", false},
        // Rooks and queens: a new defence counts, one kept from the origin does not.
        {"4k3/8/8/8/1p6/2N5/8/4K2R w - - 0 1", "h1h3", "c3", true},
        {"4k3/8/8/8/1p6/2N5/8/4K2R w - - 0 1", "h1h2", "c3", false},
        {"4k3/8/8/8/1p6/2N5/8/Q3K3 w - - 0 1", "a1a3", "c3", false},
        // Pawns and knights by their attacks from the destination; a king never defends.
        {"4k3/8/8/8/3N4/8/2P5/4K3 w - - 0 1", "c2c3", "d4", true},
        {"4k3/8/8/8/3N4/8/2P5/4K3 w - - 0 1", "c2c4", "d4", false},
        {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "g1e2", "c3", true},
        {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "g1f3", "c3", false},
        {"4k3/8/8/8/8/2N5/8/4K1N1 w - - 0 1", "e1d2", "c3", false},
        {"4k3/2n5/8/8/8/8/8/4K3 b - - 0 1", "e8d8", "c7", false},
        {"4k3/2n5/8/8/8/8/8/4K1b1 b - - 0 1", "g1e3", "c7", false},
        {"4k3/2n5/8/8/8/8/8/4K1b1 b - - 0 1", "g1b6", "c7", true},
    };
    for (const Case& c : cases) {
        setPosition(c.fen);
        EXPECT_EQ(answers(c.move, c.threat ? at(c.threat) : 0), c.result) << c.fen << " " << c.move;
    }
}

TEST(SeeAtLeast, ExchangesByCase) {
    struct Case {
        const char* fen;
        const char* move;
        int margin;
        bool result;
    };
    const Case cases[] = {
        {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0, true},       // pawn takes queen
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 0, false},     // queen takes a defended pawn
        {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, true},        // rook takes an undefended knight
        {"3rk3/8/8/3r4/8/8/8/3QK3 w - - 0 1", "d1d5", 0, false},      // queen takes a defended rook
        {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -300, true},  // margin allows the loss
        {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0, false},
        // Queen takes a rook defended by a rook, with an own rook behind the queen.
        {"3r3k/3r4/8/8/8/8/3Q4/3RK3 w - - 0 1", "d2d7", 0, true},
        // Rook batteries on both sides: the rooks behind join one by one.
        {"3r4/3r3k/8/3n4/8/3R4/3R4/3R3K w - - 0 1", "d3d5", 0, true},
        {"3r4/3r3k/8/3n4/8/3R4/3R4/7K w - - 0 1", "d3d5", 0, false},
        // After a queen both slider kinds behind it join, whatever the line: the rook
        // on the diagonal counts as a recapturer; a bishop there counts the same.
        {"k7/8/5r2/4q3/3n4/8/3R4/3R3K w - - 0 1", "d2d4", 300, false},
        {"k7/8/5b2/4q3/3n4/8/3R4/3R3K w - - 0 1", "d2d4", 300, false},
        // Behind a rook only orthogonal sliders join: the bishop on the file does not.
        {"k2b4/8/3r4/8/3n4/8/3R4/3R3K w - - 0 1", "d2d4", 300, true},
        // The king recaptures only when nothing defends.
        {"4r1k1/8/8/8/8/8/R3n3/4K3 w - - 0 1", "a2e2", 0, true},
        {"4r1k1/8/8/7b/8/8/R3n3/4K3 w - - 0 1", "a2e2", 0, false},
        // Black to move.
        {"3qk3/8/8/8/3P4/2P5/8/4K3 b - - 0 1", "d8d4", 0, false},
        {"3qk3/8/8/8/3P4/8/8/4K3 b - - 0 1", "d8d4", 0, true},
    };
    for (const Case& c : cases) {
        setPosition(c.fen);
        EXPECT_EQ(see(c.move, c.margin), c.result) << c.fen << " " << c.move << " margin " << c.margin;
    }
}

}  // namespace

// Checks that no move can give, against checks that one move can: a direct
// check with a discovered one, a promotion, en passant uncovering a line.
TEST(UnreachableCheck, NamesOnlyChecksNoMoveGives) {
    struct Case {
        const char* fen;
        const char* reason;  // nullptr: a game can reach it
    };
    const Case cases[] = {
        {"8/PPPPPPPP/rnbqkbnr/8/8/8/pppppppp/RNBQKBNR w KQkq - 0 1", "two pawns give check"},
        {"8/2N5/8/rnbqkbnr/PPPPPPPP/R1BQKBNR/pppppppp/8 b - - 0 1", "two pawns give check"},
        {"4k3/8/8/8/8/3n1n2/8/4K3 w - - 0 1", "two knights give check"},
        {"4k3/8/8/8/8/5n2/3p4/4K3 w - - 0 1", "a pawn and a knight give check"},
        {"4k3/8/8/8/1b6/5n2/4r3/4K3 w - - 0 1", "more than two pieces give check"},
        {"4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1", nullptr},      // a rook uncovered by the knight
        {"4k3/8/8/8/1b6/8/8/r3K3 w - - 0 1", nullptr},      // bishop and rook
        {"r3k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr},        // one checker
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr},
        {"8/8/8/8/k1pP3R/8/8/4K3 b - d3 0 1", nullptr},     // no check for Black: a plain position
        {"4K3/3P4/8/8/8/8/8/4k3 b - - 0 1", nullptr},
        {"4k3/3P4/8/8/8/8/8/4K3 b - - 0 1", nullptr},       // a pawn's single check
    };
    for (const Case& c : cases) {
        setPosition(c.fen);
        const char* got = unreachableCheck();
        if (c.reason == nullptr) EXPECT_EQ(got, nullptr) << c.fen << ": " << got;
        else EXPECT_STREQ(got, c.reason) << c.fen;
    }
}
