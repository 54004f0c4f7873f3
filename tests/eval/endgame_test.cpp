// The KPK table and the endgame dispatch of the stronger side.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "eval/endgame.h"
#include "eval/endgame_geometry.h"
#include "eval_test_support.h"
#include "eval/material_table.h"

namespace {

// Checks the king-and-pawn win table against known positions, its own left-right symmetry, the
// solver and a slow independent solution, then checks the endgame dispatch on whole positions. The
// table tests pass bare square numbers to kpkWin, while the dispatch tests go through the global
// board and currentState. There each run has to set the position and evaluate it before the
// dispatch is called, because the dispatch reads and changes the record that the evaluation
// filled. The same list of dispatch cases serves for White and, mirrored, for Black.
int square(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

TEST(Kpk, KnownPositions) {
    // The pawn is White's in each row; side 0 means White to move and side 1 Black. Several rows
    // differ just in the side to move, so that a table ignoring the tempo fails.
    struct Case {
        int side;
        const char *pawn, *whiteKing, *blackKing;
        bool won;
    } cases[] = {
        {0, "e5", "e6", "e8", true},  // king on the sixth in front of its pawn
        {1, "e5", "e6", "e8", true},
        {0, "e7", "e6", "e8", true},  // Kd6 Kf7 Kd7
        {1, "e7", "e6", "e8", false},  // stalemate
        {0, "d5", "a1", "h8", true},  // outside the pawn's square
        {1, "d5", "a1", "h8", false},  // steps into it
        {0, "a2", "b1", "a8", false},  // rook pawn, king in the corner
        {0, "a5", "b6", "a8", false},
        {0, "e4", "a1", "e5", false},  // the pawn falls
        {1, "b5", "c5", "h1", true},
        {0, "a2", "h1", "g5", true},  // only the double step outruns the king
        {1, "a2", "h1", "g5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kpkWin(c.side, square(c.pawn), square(c.whiteKing), square(c.blackKing)), c.won)
            << c.side << " " << c.pawn << " " << c.whiteKing << " " << c.blackKing;
}

TEST(Kpk, FileMirrorGivesTheSameTable) {
    for (int side = 0; side < 2; ++side)
        for (int p = 0; p < 64; ++p)
            for (int w = 0; w < 64; ++w) {
                // An entry holds one bit per square of the black king. XOR with 7 flips the file
                // and keeps the rank (a2 = 8 becomes h2 = 15), so the set is rebuilt bit by bit
                // from the entry with pawn and white king flipped.
                uint64_t mirrored = 0;
                for (uint64_t b = KpkWins[side][p ^ 7][w ^ 7]; b; b &= b - 1)
                    mirrored |= squareBit(__builtin_ctzll(b) ^ 7);
                ASSERT_EQ(KpkWins[side][p][w], mirrored) << side << " " << p << " " << w;
            }
    // No pawn on the first or last rank, and no won entry with coinciding men.
    for (int side = 0; side < 2; ++side)
        for (int w = 0; w < 64; ++w) {
            for (int f = 0; f < 8; ++f) {
                EXPECT_EQ(KpkWins[side][f][w], 0u);
                EXPECT_EQ(KpkWins[side][56 + f][w], 0u);
            }
            // The black king's bit may not be set on the square of the pawn or of the white king.
            for (int p = 8; p < 56; ++p) EXPECT_EQ(KpkWins[side][p][w] & (squareBit(p) | squareBit(w)), 0u);
        }
}

// The table compiled in is the one the solver computes, word for word.
TEST(Kpk, CompiledInTableIsTheSolvedOne) {
    // Static because the array takes 2 * 64 * 64 * 8 = 65536 bytes, a lot for the stack. It is a
    // true array here, so sizeof below covers all of it and not a pointer.
    static uint64_t solved[2][64][64];
    solveKpk(solved);
    EXPECT_EQ(std::memcmp(solved, KpkWins, sizeof solved), 0);
}

TEST(EndgameGeometry, BetweenMatchesTheBoardTable) {
    ensureTables();
    // All 4096 ordered pairs are compared, including equal squares and pairs that share no line.
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) ASSERT_EQ(betweenBits(a, b), between[a][b]) << a << " " << b;
}

// The table solved entry by entry, the plain way: passes over all positions
// until no undecided entry gets decided; what is left undecided is not won.
TEST(Kpk, MatchesAPlainRetrogradeSolution) {
    // Three values are needed: a move into an undecided entry must hold back the verdict, which a
    // plain won/not won flag could not express.
    constexpr uint8_t Undecided = 0, NotWon = 1, Won = 2;
    static uint8_t value[2][64][64][64];
    // Clears what an earlier run of the test in the same process left in the static array.
    std::memset(value, Undecided, sizeof(value));
    auto adjacent = [](int a, int b) { return a != b && kingDistance(a, b) == 1; };
    auto pawnAttacks = [](int p, int s) { return (whitePawnSteps[p] >> s) & 1; };
    // Starting at -1 keeps the first pass from looking like one without progress. Entries are
    // decided in place and stay as decided, so a pass may already use results found earlier in the
    // same pass.
    for (int previous = -1;;) {
        int undecided = 0;
        for (int side = 0; side < 2; ++side)
            for (int p = 0; p < 64; ++p)
                for (int w = 0; w < 64; ++w)
                    for (int b = 0; b < 64; ++b) {
                        uint8_t& v = value[side][p][w][b];
                        if (v != Undecided) continue;
                        if (rankOf(p) == 0 || rankOf(p) == 7 || p == w || p == b || w == b) {
                            v = NotWon;
                        } else if (pawnAttacks(p, b) && (side == 0 || !adjacent(w, p))) {
                            // With White to move the black king cannot stand attacked by the pawn.
                            // With Black to move an attacked king is next to the pawn and takes
                            // it, unless the white king guards it.
                            v = NotWon;
                        } else if (side == 1) {
                            // any: Black has a legal move; escape: one of them reaches an entry
                            // that is not won; open: one of them reaches an undecided entry.
                            bool any = false, escape = false, open = false;
                            for (Bitboard steps = kingSteps[b]; steps;) {
                                const int t = popLowest(steps);
                                // Dropping the squares next to the white king also drops the
                                // capture of a guarded pawn, so t == p further down means a free
                                // pawn.
                                if (adjacent(w, t) || t == w || pawnAttacks(p, t)) continue;
                                any = true;
                                const uint8_t next = t == p ? NotWon : value[0][p][w][t];
                                escape |= next == NotWon;
                                open |= next == Undecided;
                            }
                            // No legal move means stalemate: with pawn e7, kings e6 and e8, the
                            // pawn covers d8 and f8 and the king covers d7, e7 and f7, so any
                            // stays false. One escape settles the entry even while other moves are
                            // open, but a win has to wait until no move is open.
                            if (!any || escape) v = NotWon;
                            else if (!open) v = Won;
                        } else {
                            bool win = false, open = false;
                            for (Bitboard steps = kingSteps[w]; steps;) {
                                const int t = popLowest(steps);
                                if (t == p || t == b || adjacent(t, b)) continue;
                                win |= value[1][p][t][b] == Won;
                                open |= value[1][p][t][b] == Undecided;
                            }
                            // Cannot leave the board, since pawns on the last rank were settled
                            // above.
                            const int front = p + 8;
                            if (front != w && front != b) {
                                if (rankOf(front) == 7) {
                                    // Promotion ends the search: it counts as a win if the new
                                    // piece cannot be taken at once. With the pawn on a7 and the
                                    // white king far off, a black king on c7 is too late, while
                                    // one on b7 takes on a8.
                                    win |= !adjacent(b, front) || adjacent(w, front);
                                } else {
                                    win |= value[1][front][w][b] == Won;
                                    open |= value[1][front][w][b] == Undecided;
                                    // Nested in the test of the front square because the double
                                    // step needs both squares empty: from a2 (8) it passes a3 (16)
                                    // and lands on a4 (24).
                                    if (rankOf(p) == 1 && front + 8 != w && front + 8 != b) {
                                        win |= value[1][front + 8][w][b] == Won;
                                        open |= value[1][front + 8][w][b] == Undecided;
                                    }
                                }
                            }
                            // A single winning move is enough, whatever the other moves are; not
                            // won needs all moves decided, and also covers White having no move.
                            if (win) v = Won;
                            else if (!open) v = NotWon;
                        }
                        undecided += v == Undecided;
                    }
        // A pass that decides nothing would repeat itself unchanged, so the remaining entries,
        // where Black can hold out for ever, stay undecided and fail the comparison with Won
        // below.
        if (undecided == 0 || undecided == previous) break;
        previous = undecided;
    }
    for (int side = 0; side < 2; ++side)
        for (int p = 0; p < 64; ++p)
            for (int w = 0; w < 64; ++w)
                for (int b = 0; b < 64; ++b)
                    ASSERT_EQ(kpkWin(side, p, w, b), value[side][p][w][b] == Won) << side << " " << p << " " << w << " " << b;
}

struct DispatchResult {
    int scale;
    int evaluation;
};

// Sets up the position, lets the evaluation fill the attack sets, then runs the
// dispatch of the given stronger side on the given evaluation (White's view).
DispatchResult runDispatch(const std::string& fen, int strong, int evaluation, int scale = 15) {
    setPosition(fen);
    evaluateFresh();
    const MaterialEntry* entry = lookupMaterial(currentState->materialIndex);
    EXPECT_NE(entry, nullptr) << fen;
    // EXPECT_NE does not stop the function, and the ASSERT macros need a void one, so the null
    // entry is caught here. The scale -1 matches no case.
    if (!entry) return {-1, 0};
    // Must come after evaluateFresh, which writes its own score into this field.
    currentState->evaluation = static_cast<int16_t>(evaluation);
    const Bitboard whiteZone = kingAttacks[kingSquare(White)], blackZone = kingAttacks[kingSquare(Black)];
    if (strong == White)
        whiteStrongerDispatch<false>(0, scale, occupancy(), whiteZone, blackZone, *entry);
    else
        blackStrongerDispatch<false>(0, scale, occupancy(), whiteZone, blackZone, *entry);
    // The dispatch changes the local scale and the evaluation in the record, so both are read
    // after the call.
    return {scale, currentState->evaluation};
}

struct DispatchCase {
    const char* what;
    const char* fen;  // White is the stronger side
    int evaluation;
    int scale;             // the scale the dispatch leaves, starting from 15
    int resultEvaluation;  // evaluation afterwards
};

// Many rows come in pairs, one where a rule applies and a near neighbour where it must not. A won
// pawn ending gains 500 (100 to 600). The odd 201 pins the rounding: it becomes 100, and mirrored
// -201 must become -100, where an arithmetic shift would give -101.
const DispatchCase dispatchCases[] = {
    {"rook pawn with the wrong bishop", "k7/8/PK6/8/8/8/8/2B5 w - - 0 1", 201, 0, 100},
    {"rook pawn with the right bishop", "k7/8/PK6/8/8/8/8/5B2 w - - 0 1", 201, 15, 201},
    {"king and pawn, won", "7k/8/8/3P4/8/8/8/K7 w - - 0 1", 100, 15, 600},
    {"king and pawn, not won", "7k/8/8/3P4/8/8/8/K7 b - - 0 1", 100, 0, 100},
    {"opposite bishops, pawn on the fifth", "4k3/8/4b3/2P5/8/8/8/2B1K3 w - - 0 1", 150, 0, 150},
    {"same-coloured bishops, king in front on the other colour", "2k5/8/7b/2P5/8/8/8/2B1K3 w - - 0 1", 150, 0, 150},
    {"bishop and pawn against knight, king in front", "8/3k4/8/8/3P4/8/5n2/2B3K1 w - - 0 1", 150, 0, 150},
    {"bishop and pawn against knight, knight takes", "7k/8/4n3/8/3P4/8/8/2B3K1 b - - 0 1", 150, 0, 150},
    {"bishop and pawn against knight, pawn safe", "7k/8/4n3/8/3P4/8/8/2B3K1 w - - 0 1", 150, 15, 150},
    {"queen against bishop pawn", "7K/8/8/8/7Q/8/2p5/1k6 w - - 0 1", 700, 2, 700},
    {"queen against rook pawn", "7K/8/8/8/7Q/8/p7/1k6 w - - 0 1", 700, 1, 700},
    {"queen against pawn, queen in front", "8/8/8/8/8/8/2p5/1kQ4K b - - 0 1", 700, 15, 700},
    {"rook against pawn with its king", "7K/8/8/8/8/2k5/1p6/7R w - - 0 1", 300, 0, 300},
    {"rook against pawn, king in front", "8/8/8/8/8/2k5/1p6/1K5R w - - 0 1", 300, 15, 300},
    {"rook and pawn, defender in front", "7r/8/4k3/8/4P3/2K5/8/R7 w - - 0 1", 120, 0, 120},
    {"rook and pawn, defender cut off", "7r/8/7k/8/4P3/2K5/8/R7 w - - 0 1", 120, 15, 120},
    // "Between" means the squares strictly between two squares on a common line.
    {"rook and pawn, rook on the long side of the king's rank", "1k5r/8/8/1P6/8/8/4K3/R7 w - - 0 1", 120, 0, 120},
    {"rook and pawn, king and rook on no common line", "7r/1k6/8/1P6/8/8/4K3/R7 w - - 0 1", 120, 15, 120},
    {"rook pawn on the seventh, king across the centre", "R7/P5k1/8/8/8/4K3/8/r7 w - - 0 1", 120, 0, 120},
    {"rook pawn on the fifth, king off its line", "R7/6k1/8/P7/8/4K3/8/r7 w - - 0 1", 120, 15, 120},
    {"rook and doubled pawns, king in front", "7r/4k3/8/4P3/4P3/8/8/R3K3 w - - 0 1", 200, 8, 200},
    {"rook and two pawns held by the king", "7r/8/6k1/7p/6PP/8/8/R3K3 w - - 0 1", 200, 1, 200},
    {"stalemated defender", "7k/5K1p/7P/6N1/8/8/8/8 b - - 0 1", 300, 0, 300},
    {"defender not stalemated with White to move", "7k/5K1p/7P/6N1/8/8/8/8 w - - 0 1", 300, 15, 300},
};

TEST(EndgameDispatch, WhiteStronger) {
    for (const DispatchCase& c : dispatchCases) {
        const DispatchResult r = runDispatch(c.fen, White, c.evaluation);
        // EXPECT with the row's name lets the other rows run on after a failure.
        EXPECT_EQ(r.scale, c.scale) << c.what;
        EXPECT_EQ(r.evaluation, c.resultEvaluation) << c.what;
    }
}

// The colour-mirrored position gives the same scale and the negated score change.
TEST(EndgameDispatch, BlackStrongerMirrors) {
    for (const DispatchCase& c : dispatchCases) {
        // The evaluation is in White's view, so it changes sign when Black is the stronger side;
        // the scale is a plain factor and does not.
        const DispatchResult r = runDispatch(mirrorFen(c.fen), Black, -c.evaluation);
        EXPECT_EQ(r.scale, c.scale) << c.what;
        EXPECT_EQ(r.evaluation, -c.resultEvaluation) << c.what;
    }
}

TEST(EndgameDispatch, KingAndPawnKeepsTheMaterialScale) {
    // Starting from 13 tells a scale that is left alone from one that is set to 15, which the
    // table above cannot show.
    const DispatchResult won = runDispatch("7k/8/8/3P4/8/8/8/K7 w - - 0 1", White, 100, 13);
    EXPECT_EQ(won.scale, 13);
    EXPECT_EQ(won.evaluation, 600);
    const DispatchResult lost = runDispatch("7k/8/8/3P4/8/8/8/K7 b - - 0 1", White, 100, 13);
    EXPECT_EQ(lost.scale, 0);
}

// Through the whole evaluation: a stalemated defender leaves nothing of the advantage.
TEST(EndgameDispatch, EvaluationUsesTheDispatch) {
    setPosition("7k/5K1p/7P/6N1/8/8/8/8 b - - 0 1");
    evaluateFresh();
    // Black's king has no free square and the h7 pawn is blocked, so with Black to move the score
    // is exactly 0. With White to move the same men must give a plus, seen from White as the side
    // to move.
    EXPECT_EQ(currentState->evaluation, 0);
    setPosition("7k/5K1p/7P/6N1/8/8/8/8 w - - 0 1");
    evaluateFresh();
    EXPECT_GT(currentState->evaluation, 0);
}

}  // namespace
