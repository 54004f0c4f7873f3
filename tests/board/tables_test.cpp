// Start-up tables: sliding attacks against ray walks, geometry, keys, scores.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "board/castling.h"
#include "board/board_tables_build.h"
#include "board/tables.h"
#include "board/tables_build.h"

namespace {

// The tables under test are globals, so the fixture holds no data of its own. Every TEST_F below
// reads what one initTables() call leaves behind, and a test that changed a table would change it
// for the tests that run after it in the same process.
class TablesTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one.
    static void SetUpTestSuite() { initTables(); }
};

// Takes a lower-case file letter and a rank digit: "e4" gives file 4 and rank 3. Nothing checks
// the text, so a bad name yields a wrong square, not an error.
int sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// Builds the expected sets by name. Order and duplicates do not matter, because the bits are ORed
// together.
Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= squareBit(sq(n));
    return b;
}

// Written independently of the table builder: walk each ray until the edge or
// the first occupied square.
Bitboard walkRays(int s, Bitboard occ, bool rook) {
    static const int rookDirs[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    static const int bishopDirs[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    Bitboard result = 0;
    for (int d = 0; d < 4; ++d) {
        const int df = rook ? rookDirs[d][0] : bishopDirs[d][0];
        const int dr = rook ? rookDirs[d][1] : bishopDirs[d][1];
        // Starts one step away from s, so s is never in the result and its own bit in occ has no
        // effect. The first occupied square is added before the break, which makes a blocker count
        // as attacked whatever its colour.
        for (int f = fileOf(s) + df, r = rankOf(s) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
            result |= squareBit(makeSquare(f, r));
            if (occ & squareBit(makeSquare(f, r))) break;
        }
    }
    return result;
}

TEST_F(TablesTest, MagicLookupMatchesRayWalkForRandomOccupancies) {
    // The fixed seed gives the same boards on every run, so a failure can be repeated.
    std::mt19937_64 rng(12345);
    for (int s = 0; s < 64; ++s) {
        for (int i = 0; i < 600; ++i) {
            // Mix sparse and dense boards; the square itself may be set or not.
            Bitboard occ = rng() & rng();
            // The AND of two draws sets about a quarter of the squares; ORing in a third raises
            // that to about five eighths. The empty board comes last and wins when both conditions
            // hold, as at i = 0 or 15.
            if (i % 3 == 0) occ |= rng();
            if (i % 5 == 0) occ = 0;
            ASSERT_EQ(bishopAttacks(s, occ), walkRays(s, occ, false)) << "bishop on " << s;
            ASSERT_EQ(rookAttacks(s, occ), walkRays(s, occ, true)) << "rook on " << s;
            ASSERT_EQ(queenAttacks(s, occ), walkRays(s, occ, false) | walkRays(s, occ, true));
        }
    }
}

// The compiled table is the one the ray walks fill, byte for byte; a process
// reads it until its first search moves it to a copy of its own.
TEST_F(TablesTest, CompiledSliderTableIsTheFilledOne) {
    std::vector<Bitboard> filled(SliderTableEntries);
    fillSliderAttackTable(filled.data());
    EXPECT_EQ(std::memcmp(filled.data(), compiledSliderAttacks, SliderTableBytes), 0);
    // In this style the child process starts the test binary afresh instead of continuing from a
    // fork. The copy is also made in the child, so the sliderAttackTable pointer of this process
    // stays as it was for the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can report only through its exit code: 0 needs both the compiled table in use
    // before the copy and equal bytes after it.
    EXPECT_EXIT(
        {
            initTables();
            const bool compiledFirst = sliderAttackTable == compiledSliderAttacks;
            copySliderAttackTable();
            const bool same = std::memcmp(sliderAttackTable, compiledSliderAttacks, SliderTableBytes) == 0;
            std::exit(compiledFirst && same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The compiler's tables are what their builder gives at run time.
TEST_F(TablesTest, CompiledBoardTablesAreTheRunTimeBuild) {
    // The volatile pointer has to be read at run time, which keeps the compiler from folding the
    // call into the same constants it is meant to check.
    BoardTables (*volatile build)() = [] { return buildBoardTables(); };
    const auto t = std::make_unique<BoardTables>(build());
// One name serves as the member of the fresh build, as the global table and, through #table, as
// the failure text. A table added to BoardTables is compared only once it has a line here.
#define TOLM_EXPECT_BUILT(table) EXPECT_TRUE(t->table == table) << #table
    TOLM_EXPECT_BUILT(kingAttacks);
    TOLM_EXPECT_BUILT(knightAttacks);
    TOLM_EXPECT_BUILT(distanceTwo);
    TOLM_EXPECT_BUILT(knightTwoStep);
    TOLM_EXPECT_BUILT(pawnAttackTable);
    TOLM_EXPECT_BUILT(frontSpan);
    TOLM_EXPECT_BUILT(adjacentFilesAhead);
    TOLM_EXPECT_BUILT(orthoLines);
    TOLM_EXPECT_BUILT(diagLines);
    TOLM_EXPECT_BUILT(queenLines);
    TOLM_EXPECT_BUILT(centreDiagonal);
    TOLM_EXPECT_BUILT(bishopMask);
    TOLM_EXPECT_BUILT(rookMask);
    TOLM_EXPECT_BUILT(between);
    TOLM_EXPECT_BUILT(line);
    TOLM_EXPECT_BUILT(ranksAbove);
    TOLM_EXPECT_BUILT(ranksBelow);
    TOLM_EXPECT_BUILT(filesRight);
    TOLM_EXPECT_BUILT(filesLeft);
    TOLM_EXPECT_BUILT(adjacentFiles);
    TOLM_EXPECT_BUILT(shelterFiles);
    TOLM_EXPECT_BUILT(sideKey);
    TOLM_EXPECT_BUILT(epKey);
    TOLM_EXPECT_BUILT(castleKey);
    TOLM_EXPECT_BUILT(pieceSquareKey);
    TOLM_EXPECT_BUILT(captureScore);
    TOLM_EXPECT_BUILT(fenLetters);
#undef TOLM_EXPECT_BUILT
}

// Each square owns 2^n consecutive entries of the slider table, n being the number of bits in its
// mask, and the shift 64 - n leaves an n-bit index. A bishop on a1 has 6 mask bits, hence shift 58
// and 64 entries. The running sum shows that the blocks neither overlap nor leave gaps.
TEST_F(TablesTest, MasksShiftsAndOffsetsFollowTheFixedLayout) {
    uint32_t expectedOffset = 0;
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(64 - bishopShift[s], __builtin_popcountll(bishopMask[s])) << s;
        EXPECT_EQ(bishopOffset[s], expectedOffset);
        expectedOffset += 1u << (64 - bishopShift[s]);
    }
    EXPECT_EQ(expectedOffset, 5248u);
    // The sum is not reset: the rook blocks follow the bishops' 5248 entries in the same table and
    // add 102400, which makes 107648.
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(64 - rookShift[s], __builtin_popcountll(rookMask[s])) << s;
        EXPECT_EQ(rookOffset[s], expectedOffset);
        expectedOffset += 1u << (64 - rookShift[s]);
    }
    EXPECT_EQ(expectedOffset, 107648u);

    // Index bits at a few characteristic squares.
    EXPECT_EQ(64 - bishopShift[sq("a1")], 6);
    // From d4 one diagonal gives b2, c3, e5, f6, g7 and the other b6, c5, e3, f2: nine squares.
    EXPECT_EQ(64 - bishopShift[sq("d4")], 9);
    EXPECT_EQ(64 - bishopShift[sq("c3")], 7);
    EXPECT_EQ(64 - rookShift[sq("h8")], 12);
    EXPECT_EQ(64 - rookShift[sq("e1")], 11);
    EXPECT_EQ(64 - rookShift[sq("e4")], 10);
    // The masks leave out the last square of each ray, here a8 and h1. A piece there cannot change
    // the attack set, as nothing lies behind it, and each bit saved halves the block.
    EXPECT_EQ(rookMask[sq("a1")], squares({"a2", "a3", "a4", "a5", "a6", "a7", "b1", "c1", "d1", "e1", "f1", "g1"}));
    EXPECT_EQ(bishopMask[sq("a1")], squares({"b2", "c3", "d4", "e5", "f6", "g7"}));

    // Another magic could index just as correctly and pass the ray walk test, so only these lines
    // notice a changed constant.
    EXPECT_EQ(bishopMagic[sq("a1")], 0x0048610528020080ULL);
    EXPECT_EQ(bishopMagic[sq("e4")], 0x0001001181004003ULL);
    EXPECT_EQ(rookMagic[sq("a1")], 0x00800011400080A6ULL);
    EXPECT_EQ(rookMagic[sq("e4")], 0x0001001100042800ULL);
    EXPECT_EQ(rookMagic[sq("h8")], 0x001400810044086AULL);
}

// "between" stops short of both squares, while "line" runs on to the board's edges but still omits
// the two squares: c1 and e3 give d2 and then f4, g5, h6. Both are empty for squares that share no
// line. "centreDiagonal" omits its own square too, and for e4, which lies on two diagonals, it
// holds the longer one, a8 to h1.
TEST_F(TablesTest, GeometryCases) {
    struct Case {
        const char* what;
        Bitboard actual, expected;
    } cases[] = {
        {"bishop a1 empty", bishopAttacks(sq("a1"), 0), squares({"b2", "c3", "d4", "e5", "f6", "g7", "h8"})},
        {"rook a1 a3 c1", rookAttacks(sq("a1"), squares({"a3", "c1"})), squares({"a2", "a3", "b1", "c1"})},
        {"between a1 h8", between[sq("a1")][sq("h8")], squares({"b2", "c3", "d4", "e5", "f6", "g7"})},
        {"between h8 a1", between[sq("h8")][sq("a1")], squares({"b2", "c3", "d4", "e5", "f6", "g7"})},
        {"between a1 b3", between[sq("a1")][sq("b3")], 0},
        {"between e4 e5", between[sq("e4")][sq("e5")], 0},
        {"between b7 g2", between[sq("b7")][sq("g2")], squares({"c6", "d5", "e4", "f3"})},
        {"line c1 e3", line[sq("c1")][sq("e3")], squares({"d2", "f4", "g5", "h6"})},
        {"line a1 a2", line[sq("a1")][sq("a2")], squares({"a3", "a4", "a5", "a6", "a7", "a8"})},
        {"line a1 b3", line[sq("a1")][sq("b3")], 0},
        {"ahead white e4", adjacentFilesAhead[White][sq("e4")],
         squares({"d4", "d5", "d6", "d7", "d8", "f4", "f5", "f6", "f7", "f8"})},
        {"ahead black a2", adjacentFilesAhead[Black][sq("a2")], squares({"b1", "b2"})},
        {"pawn white e4", pawnAttackTable[White][sq("e4")], squares({"d5", "f5"})},
        {"pawn black a5", pawnAttackTable[Black][sq("a5")], squares({"b4"})},
        {"pawn white h8", pawnAttackTable[White][sq("h8")], 0},
        {"front white e6", frontSpan[White][sq("e6")], squares({"e7", "e8"})},
        {"front black e2", frontSpan[Black][sq("e2")], squares({"e1"})},
        {"king a1", kingAttacks[sq("a1")], squares({"a2", "b1", "b2"})},
        {"knight a1", knightAttacks[sq("a1")], squares({"b3", "c2"})},
        {"centre diag c2", centreDiagonal[sq("c2")], squares({"b1", "d3", "e4", "f5", "g6", "h7"})},
        {"centre diag g7", centreDiagonal[sq("g7")], squares({"a1", "b2", "c3", "d4", "e5", "f6", "h8"})},
        {"centre diag b7", centreDiagonal[sq("b7")], squares({"a8", "c6", "d5", "e4", "f3", "g2", "h1"})},
        {"centre diag e4", centreDiagonal[sq("e4")], squares({"a8", "b7", "c6", "d5", "f3", "g2", "h1"})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST_F(TablesTest, GeometryInvariantsOverAllSquares) {
    int kingMoves = 0, knightMoves = 0;
    for (int s = 0; s < 64; ++s) {
        kingMoves += __builtin_popcountll(kingAttacks[s]);
        knightMoves += __builtin_popcountll(knightAttacks[s]);
        // A knight can step away and come back, so the two-step set contains its own square.
        EXPECT_TRUE(knightTwoStep[s] & squareBit(s)) << s;
        // A subset test: distanceTwo may hold more, but must include every king and knight move.
        EXPECT_EQ(distanceTwo[s] & (kingAttacks[s] | knightAttacks[s]), kingAttacks[s] | knightAttacks[s]);
        EXPECT_EQ(queenLines[s], walkRays(s, 0, true) | walkRays(s, 0, false));
        EXPECT_EQ(diagLines[s], walkRays(s, 0, false));
        for (int t = 0; t < 64; ++t) {
            if (s == t || !(queenLines[s] & squareBit(t))) {
                EXPECT_EQ(between[s][t] | line[s][t], 0u) << s << " " << t;
                continue;
            }
            // Here s and t share a line, so if it is not a rank or file it is a diagonal.
            const bool rook = (orthoLines[s] & squareBit(t)) != 0;
            // Squares strictly between: seen from s with t as the only blocker,
            // and from t with s as the only blocker.
            EXPECT_EQ(between[s][t], walkRays(s, squareBit(t), rook) & walkRays(t, squareBit(s), rook));
            // The whole line without its two ends.
            const Bitboard full = (walkRays(s, 0, rook) | squareBit(s)) & (walkRays(t, 0, rook) | squareBit(t));
            // The walks omit their own start, so s and t were added back to make both sets cover
            // the shared line. Rays in other directions run parallel and never meet, leaving just
            // that line.
            EXPECT_EQ(line[s][t], full & ~squareBit(s) & ~squareBit(t));
            EXPECT_EQ(line[s][t] & between[s][t], between[s][t]);
        }
    }
    // King moves: 4 corners with 3, 24 edge squares with 5 and 36 inner squares with 8 make 12 +
    // 120 + 288 = 420.
    EXPECT_EQ(kingMoves, 420);
    EXPECT_EQ(knightMoves, 336);
}

TEST_F(TablesTest, FileAndRankTables) {
    EXPECT_EQ(ranksAbove[0], ~rankMask[0]);
    EXPECT_EQ(ranksAbove[7], 0u);
    EXPECT_EQ(ranksBelow[2], rankMask[0] | rankMask[1]);
    EXPECT_EQ(filesRight[6], fileMask[7]);
    EXPECT_EQ(filesLeft[0], 0u);
    EXPECT_EQ(adjacentFiles[0], fileMask[1]);
    EXPECT_EQ(adjacentFiles[4], fileMask[3] | fileMask[5]);
    // Three neighbouring files for each file, shifted inwards at the edge, so a and b share a set,
    // as do g and h. They are listed from the wing towards the centre, which reverses the order
    // from the e file on. The table itself is indexed the other way round, place first and file
    // second.
    const int expected[8][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4},
                                {5, 4, 3}, {6, 5, 4}, {7, 6, 5}, {7, 6, 5}};
    for (int f = 0; f < 8; ++f)
        for (int g = 0; g < 3; ++g) EXPECT_EQ(shelterFiles[g][f], fileMask[expected[f][g]]) << f << " " << g;
}

// The key generator, written out again: four LCG steps per key, bits 32-47 of each.
struct ReferenceGenerator {
    uint64_t state = 1;
    uint64_t next() {
        uint64_t key = 0;
        for (int i = 0; i < 4; ++i) {
            // Unsigned overflow wraps modulo 2^64, and the sequence depends on it. The first of
            // the four steps ends up in the key's top 16 bits.
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            key = (key << 16) | ((state >> 32) & 0xFFFF);
        }
        return key;
    }
};

// All keys come from one stream, so a draw added, dropped or moved changes every key after it.
// That is why the piece loop also covers codes 0 and 1, which no piece uses.
TEST_F(TablesTest, KeysComeFromTheSeededGeneratorInFixedOrder) {
    ReferenceGenerator g;
    EXPECT_EQ(sideKey, g.next());
    for (int f = 0; f < 8; ++f) EXPECT_EQ(epKey[f], g.next()) << f;
    for (int c = 0; c < 16; ++c) EXPECT_EQ(castleKey[c], g.next()) << c;
    for (int p = 0; p < 16; ++p)
        for (int s = 0; s < 64; ++s) ASSERT_EQ(pieceSquareKey[p][s], g.next()) << p << " " << s;

    std::set<uint64_t> distinct{sideKey};
    distinct.insert(std::begin(epKey), std::end(epKey));
    distinct.insert(std::begin(castleKey), std::end(castleKey));
    for (auto& piece : pieceSquareKey) distinct.insert(std::begin(piece), std::end(piece));
    // 1 side key, 8 en passant, 16 castling and 16 * 64 = 1024 piece keys: 1049, with no two
    // equal.
    EXPECT_EQ(distinct.size(), 1049u);
}

TEST_F(TablesTest, CaptureScoresOrderVictimThenAttacker) {
    // The victim's rank sits above three bits for the attacker, so the attacker only decides
    // between equal victims. Pawn takes queen is 4 * 8 + 6 = 38, king takes rook 3 * 8 + 7 = 31,
    // both in the top byte.
    EXPECT_EQ(captureScore[WhitePawn][BlackQueen], ((4 * 8) | 6) << 24);
    EXPECT_EQ(captureScore[BlackKing][WhiteRook], ((3 * 8) | 7) << 24);
    EXPECT_EQ(captureScore[WhiteQueen][0], 2 << 24);
    // Any capture of a dearer victim beats any capture of a cheaper one.
    EXPECT_GT(captureScore[WhiteQueen][BlackRook], captureScore[WhitePawn][BlackDarkBishop]);
    EXPECT_GT(captureScore[WhitePawn][BlackKnight], captureScore[WhiteKnight][BlackLightBishop]);
    EXPECT_GT(captureScore[WhiteKing][BlackPawn], captureScore[WhitePawn][BlackPawn]);
    EXPECT_EQ(captureScore[WhiteLightBishop][BlackPawn], captureScore[BlackDarkBishop][WhitePawn]);
    // Only bits 24 to 29 may be set. The low 24 bits stay free for the move that shares the word,
    // and the sign bit stays clear, so scores compare correctly as ints.
    for (int a = 0; a < 16; ++a)
        for (int v = 0; v < 16; ++v) EXPECT_EQ(captureScore[a][v] & 0xC0FFFFFF, 0) << a << " " << v;
}

TEST_F(TablesTest, FenLettersAndCastleMask) {
    const char* letters = "PNBRQKpnbrqk";
    // White codes are even and the black piece is one higher. No letter gives 8 or 9, the
    // dark-squared bishops, since a letter says nothing of the square's colour.
    const int codes[] = {2, 4, 6, 10, 12, 14, 3, 5, 7, 11, 13, 15};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(fenLetters[static_cast<unsigned char>(letters[i])], codes[i]);
    int nonZero = 0;
    for (int c = 0; c < 256; ++c) nonZero += fenLetters[c] != 0;
    EXPECT_EQ(nonZero, 12);

    // The mask of a standard game.
    setCastlingSquares(StandardCastlingSquares);
    struct { const char* square; uint8_t mask; } corners[] = {
        {"a1", 0xFB}, {"e1", 0xFA}, {"h1", 0xFE}, {"a8", 0xF7}, {"e8", 0xF5}, {"h8", 0xFD}};
    // ANDed with the rights, a mask clears those lost when a move touches the square. For e1, 15 &
    // 0xFA = 10 removes bits 0 and 2, the same two that h1 and a1 clear singly. The other 58
    // squares hold 0xFF and change nothing.
    int special = 0;
    for (int s = 0; s < 64; ++s) special += castleMask[s] != 0xFF;
    EXPECT_EQ(special, 6);
    for (auto& c : corners) EXPECT_EQ(castleMask[sq(c.square)], c.mask) << c.square;
}

}  // namespace
