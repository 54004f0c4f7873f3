// Packed scores and the built piece-square table.
#include <gtest/gtest.h>

#include "board/types.h"
#include "eval/packed_score.h"
#include "eval/weights.h"

namespace {

// Expects a lower-case file letter and a rank digit, unchecked: "e2" becomes makeSquare(4, 1).
int square(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

TEST(PackedScore, HalvesSurviveArithmetic) {
    const PackedScore s = makeScore(-5, -12);
    EXPECT_EQ(mgOf(s), -5);
    EXPECT_EQ(egOf(s), -12);
    // Opposite scores must cancel to zero as one packed value, not just half by half.
    EXPECT_EQ(s + makeScore(5, 12), 0);
    // Middlegame: -300 + 3 * 7 - 1 = -280. Endgame: 200 - 3 * 90 - 1 = -71. A borrow leaking
    // between the halves would put one of them off.
    const PackedScore sum = makeScore(-300, 200) + 3 * makeScore(7, -90) - makeScore(1, 1);
    EXPECT_EQ(mgOf(sum), -280);
    EXPECT_EQ(egOf(sum), -71);
    // A plain integer lands in the middlegame half only.
    EXPECT_EQ(mgOf(makeScore(10, 20) + 7), 17);
    EXPECT_EQ(egOf(makeScore(10, 20) + 7), 20);
}

TEST(PieceSquare, KnownValues) {
    // Built in each test that reads the table, so either can run alone.
    buildPieceSquareTable();
    struct Case {
        int code;
        const char* square;
        int mg, eg;
    } cases[] = {
        {WhitePawn, "e2", -7, -5},        {WhitePawn, "d4", -1, -16},      {WhiteKnight, "e4", 13, 3},
        {WhiteKnight, "b1", -48, -33},    {WhiteKnight, "a8", -152, -32},  {WhiteDarkBishop, "c1", -23, -12},
        {WhiteLightBishop, "c1", -23, -12}, {WhiteRook, "d1", 6, -14},     {WhiteQueen, "d1", 16, -19},
        {WhiteKing, "g1", 34, -49},       {WhiteKing, "e1", 0, -27},       {WhiteKing, "e4", -7, 21},
        {WhiteKing, "a1", 30, -71},       {BlackKnight, "a1", 152, 32},
    };
    for (const Case& c : cases) {
        // Black's values are stored negated, so the knight on a1 has 152, 32 where White's on a8
        // has -152, -32.
        const PackedScore v = PieceSquare[c.code][square(c.square)];
        EXPECT_EQ(mgOf(v), c.mg) << c.code << " " << c.square;
        EXPECT_EQ(egOf(v), c.eg) << c.code << " " << c.square;
    }
}

TEST(PieceSquare, BlackMirrorsWhiteAndOccupancyCodesStayZero) {
    buildPieceSquareTable();
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(PieceSquare[WhitePieces][s], 0);
        EXPECT_EQ(PieceSquare[BlackPieces][s], 0);
        // White and Black codes alternate, hence the step of two and code + 1 for the Black piece.
        for (int code = WhitePawn; code <= WhiteKing; code += 2) {
            // s ^ 56 flips the rank and keeps the file, turning a1 into a8; s ^ 7 below flips the
            // file, turning a1 into h1.
            EXPECT_EQ(PieceSquare[code + 1][s], -PieceSquare[code][s ^ 56]) << code << " " << s;
            EXPECT_EQ(PieceSquare[code][s], PieceSquare[code][s ^ 7]) << "a/h symmetry " << code << " " << s;
        }
    }
}

}  // namespace
