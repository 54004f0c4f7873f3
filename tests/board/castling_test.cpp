// Castling with the rook on any file: the move as the king taking its rook,
// the squares after it, the rights each rook carries, and the refusals.
#include "movegen_test_helpers.h"

using namespace movegen_test;

namespace {

bool isLegalHere(Move m) {
    Move moves[LegalMoveCapacity];
    const int count = listLegalMoves(moves);
    return std::count(moves, moves + count, m) == 1;
}

std::string currentFen() {
    char fen[100];
    writeFen(fen, sizeof fen);
    return fen;
}

struct Case {
    const char* fen;
    const char* move;
    const char* after;  // nullptr: not a legal move
};

void expectCases(const Case* begin, const Case* end) {
    const Chess960Mode chess960;
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string(c->fen) + " " + c->move);
        setPosition(c->fen);
        const uint64_t key = currentState->key;
        const Move m = move(c->move);
        if (c->after == nullptr) {
            EXPECT_FALSE(isLegalHere(m));
            continue;
        }
        ASSERT_TRUE(isLegalHere(m));
        EXPECT_EQ(text(m), c->move);  // written back as it was read
        makeMoveAnySide(m);
        EXPECT_EQ(currentFen(), c->after);
        unmakeMoveAnySide(m);
        EXPECT_EQ(currentFen(), std::string(c->fen));
        EXPECT_EQ(currentState->key, key);
    }
}

TEST(Chess960Castling, KingAndRookEndOnTheirSquares) {
    const Case cases[] = {
        // The rook lands on the king's origin.
        {"4rkr1/4p1p1/8/8/8/8/8/5K1R w H - 0 1", "f1h1", "4rkr1/4p1p1/8/8/8/8/8/5RK1 b - - 0 1"},
        // The king does not move.
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
        // The rook does not move.
        {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
        // King and rook change places; the other right goes with the king.
        {"3k4/8/8/8/8/8/8/2RK3R w HC - 0 1", "d1c1", "3k4/8/8/8/8/8/8/2KR3R b - - 0 1"},
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
        {"r5kr/8/8/8/8/8/8/4K3 b ha - 0 1", "g8a8", "2kr3r/8/8/8/8/8/8/4K3 w - - 0 1"},
        // X-FEN: "K" is the outer rook; the inner one castles only by its file letter.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
        {"4k3/8/8/8/8/8/8/4KR1R w F - 0 1", "e1f1", "4k3/8/8/8/8/8/8/5RKR b - - 0 1"},
        // An enemy rook behind the target's far side is harmless while the rook stays.
        {"4k3/8/8/8/8/8/r7/1R2K3 w B - 0 1", "e1b1", "4k3/8/8/8/8/8/r7/2KR4 b - - 0 1"},
    };
    expectCases(std::begin(cases), std::end(cases));
}

TEST(Chess960Castling, RefusedWherePathRightOrTextFail) {
    const Case cases[] = {
        // The b1 rook hides c1 from the a1 rook: castling would put the king in check.
        {"4k3/8/8/8/8/8/8/rR2K3 w B - 0 1", "e1b1", nullptr},
        {"4k3/8/8/8/8/8/5r2/4K2R w H - 0 1", "e1h1", nullptr},  // passes an attacked square
        {"4k3/8/8/8/8/8/8/R1B1K3 w A - 0 1", "e1a1", nullptr},  // a piece on the king's target
        {"4k3/8/8/8/8/8/8/4KR1R w K - 0 1", "e1f1", nullptr},   // the rook without the right
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1h1", nullptr},    // no right
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", nullptr},    // the standard form is a king's step
    };
    expectCases(std::begin(cases), std::end(cases));
}

TEST(Chess960Castling, MovingOrLosingARookTakesOnlyItsRight) {
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3KR1R w KQ - 0 1", "f1f2", "4k3/8/8/8/8/8/5R2/R3K2R b KQ - 1 1"},
        {"4k3/8/8/8/8/8/8/R3KR1R w KQ - 0 1", "h1h2", "4k3/8/8/8/8/8/7R/R3KR2 b Q - 1 1"},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "g1g8", "1r2k1R1/8/8/8/8/8/8/1R2K3 b Bb - 0 1"},
    };
    expectCases(std::begin(cases), std::end(cases));
}

}  // namespace
