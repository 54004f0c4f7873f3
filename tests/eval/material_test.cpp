// The material table: index, entries of telling configurations, colour symmetry
// and the per-configuration corrections.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "eval_test_support.h"
#include "eval/material_table.h"

namespace {

// Counts: pawns, knights, light bishops, dark bishops, rooks, queens.
constexpr MaterialCounts Bare = {0, 0, 0, 0, 0, 0};
// The starting material of one side. Bishops are counted by the colour of their squares, hence 1
// and 1 and not 2.
constexpr MaterialCounts Full = {8, 2, 1, 1, 2, 1};

MaterialCounts pawns(int n) { return {n, 0, 0, 0, 0, 0}; }

// Indexes the table directly, without the overflow check of lookupMaterial. The counts must stay
// within its limits: 8 pawns, 2 knights, one bishop on each square colour, 2 rooks and 2 queens.
const MaterialEntry& entryOf(const MaterialCounts& white, const MaterialCounts& black) {
    ensureTables();
    return materialTable[materialIndexOf(white, black)];
}

// Flags come in White/Black pairs on neighbouring bits, White's and Black's trading places here:
// even bits move up one and odd bits down one, so 0x06 becomes 0x09.
uint8_t swappedFlags(uint8_t f) { return static_cast<uint8_t>(((f & 0x55) << 1) | ((f >> 1) & 0x55)); }

TEST(MaterialTable, IndexAndPhaseAtTheEnds) {
    EXPECT_EQ(materialIndexOf(Full, Full), 944779u);
    EXPECT_EQ(entryOf(Full, Full).phase, 32);
    const MaterialCounts most = {8, 2, 1, 1, 2, 2};
    // The largest allowed counts give the last index, 944783. The starting material has one queen
    // fewer on each side, and the queen digits weigh 1 and 3, which gives 944783 - 4 = 944779.
    EXPECT_EQ(materialIndexOf(most, most), MaterialEntryCount - 1);
    // The extra queens do not raise the phase above 32.
    EXPECT_EQ(entryOf(most, most).phase, 32);
    const MaterialEntry& start = entryOf(Full, Full);
    EXPECT_EQ(start.materialScore, 0);
    EXPECT_EQ(start.whiteScale, 15);
    EXPECT_EQ(start.blackScale, 15);
    // Knights, bishops, rooks and queens: 2 + 1 + 1 + 2 + 1. King and pawns are left out.
    EXPECT_EQ(start.whitePieces, 7);
    EXPECT_EQ(start.flags, 0);
    // The overflow bit alone makes the lookup return null, even though the rest of the index is
    // valid.
    EXPECT_EQ(lookupMaterial(materialIndexOf(Full, Full) | MaterialOverflow), nullptr);
}

TEST(MaterialTable, TellingConfigurations) {
    struct Case {
        const char* what;
        MaterialCounts white, black;
        int score, whiteScale, blackScale;  // -1: not checked
    } cases[] = {
        {"bare kings", Bare, Bare, 0, 0, 0},
        {"two knights", {0, 2, 0, 0, 0, 0}, Bare, -1, 0, -1},
        // V = 523 at phase 2, damped by the multiplier 3.
        {"two knights against a pawn", {0, 2, 0, 0, 0, 0}, pawns(1), 104, 10, 13},
        {"bishop and knight", {0, 1, 1, 0, 0, 0}, Bare, -1, 15, -1},
        {"bishop pair", {0, 0, 1, 1, 0, 0}, Bare, -1, 15, -1},
        {"queen against rook", {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 0}, -1, 15, 10},
        {"rook endgame", {3, 0, 0, 0, 1, 0}, {3, 0, 0, 0, 1, 0}, 0, 11, 11},
        {"rooks and opposite bishops", {3, 0, 1, 0, 1, 0}, {3, 0, 0, 1, 1, 0}, 0, 12, 12},
        {"opposite bishops, a pawn up", {3, 0, 1, 0, 0, 0}, {2, 0, 0, 1, 0, 0}, -1, 5, 5},
        {"opposite bishops, two pawns up", {4, 0, 1, 0, 0, 0}, {2, 0, 0, 1, 0, 0}, -1, 7, 5},
        // Pawn ending: 250 = one pawn at phase 0 plus the pawn-ending extra.
        {"pawn ending", pawns(3), pawns(2), 250, 15, 15},
        // Without pawns and at most a minor ahead: V = 329 damped by the multiplier 1,
        // but V = 298 by 7 when the side has a major and more than two pieces of its own.
        {"rook and bishop against rook", {0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 1, 0}, 21, 10, 10},
        {"rook, bishop and knight against rook and bishop", {0, 1, 0, 1, 1, 0}, {0, 0, 0, 1, 1, 0}, 139, 10, 10},
        // 112 damped by the multiplier 11, plus the correction 13.
        {"rook and pawn against rook", {1, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 0}, 95, 11, 10},
    };
    for (const Case& c : cases) {
        const MaterialEntry& e = entryOf(c.white, c.black);
        // The marker -1 means that a real expected score of -1 could not be checked by this list.
        if (c.score != -1) {
            EXPECT_EQ(e.materialScore, c.score) << c.what;
        }
        if (c.whiteScale != -1) {
            EXPECT_EQ(e.whiteScale, c.whiteScale) << c.what;
        }
        if (c.blackScale != -1) {
            EXPECT_EQ(e.blackScale, c.blackScale) << c.what;
        }
    }
}

TEST(MaterialTable, Flags) {
    const MaterialCounts rook = {0, 0, 0, 0, 1, 0};
    // A bare king gets BlackLoneBishop although it has no bishop, so the flag alone does not prove
    // that one exists. The two rooks with pawns below do not get it.
    EXPECT_EQ(entryOf(rook, Bare).flags, WhiteSpecialist | BlackSpecialist | BlackLoneBishop | BlackNoMajor |
                                             WhiteNoMinor | BlackNoMinor);
    const MaterialCounts bishopPawns = {3, 0, 0, 1, 0, 0};
    const MaterialCounts twoRooks = {2, 0, 0, 0, 2, 0};
    EXPECT_EQ(entryOf(bishopPawns, twoRooks).flags, WhiteSpecialist | WhiteLoneBishop | WhiteNoMajor | BlackNoMinor);
    EXPECT_EQ(entryOf(Full, Full).whitePieces, 7);
    // The two pawns of that side are not counted, just its two rooks.
    EXPECT_EQ(entryOf(bishopPawns, twoRooks).blackPieces, 2);
}

// Colour-swapped material gives the negated score with scales, pieces and flags exchanged.
TEST(MaterialTable, ColourMirrorIsAntisymmetric) {
    ensureTables();
    int mismatches = 0;
    for (uint32_t i = 0; i < MaterialEntryCount; ++i) {
        // The index is a number with mixed radices, lowest digit first. Each kind of man has two
        // neighbouring digits, one per colour, and the radix is the largest count plus one.
        uint32_t rest = i, digits[12];
        const uint32_t radix[12] = {3, 3, 3, 3, 2, 2, 2, 2, 3, 3, 9, 9};
        for (int d = 0; d < 12; ++d) {
            digits[d] = rest % radix[d];
            rest /= radix[d];
        }
        uint32_t mirror = 0;
        // Rebuilds the number from the highest digit down, with d ^ 1 taking the other colour's
        // digit. This works because both digits of a pair have the same radix. Index 1 has digit 0
        // set; moved to digit 1 it gives 3.
        for (int d = 11; d >= 0; --d) mirror = mirror * radix[d] + digits[d ^ 1];
        const MaterialEntry& a = materialTable[i];
        const MaterialEntry& b = materialTable[mirror];
        const bool same = a.materialScore == -b.materialScore && a.whiteScale == b.blackScale &&
                          a.blackScale == b.whiteScale && a.phase == b.phase && a.whitePieces == b.blackPieces &&
                          a.blackPieces == b.whitePieces && a.flags == swappedFlags(b.flags);
        // Counts each mismatch but prints the first five, so that a broken rule does not flood the
        // output with hundreds of thousands of lines.
        if (!same && ++mismatches <= 5) ADD_FAILURE() << "index " << i << " against " << mirror;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(MaterialCorrections, ListIsAntisymmetricAndHasPawns) {
    std::set<uint32_t> seen;
    for (int i = 0; i < MaterialCorrectionCount; ++i) {
        const MaterialCorrection& c = MaterialCorrections[i];
        // insert reports false in second when the index is already there, which would give one
        // configuration two corrections.
        EXPECT_TRUE(seen.insert(c.index).second) << "index twice: " << c.index;
        EXPECT_LT(c.index, MaterialEntryCount);
        EXPECT_LE(std::abs(c.correction), 120);
        // The pawns are the two highest digits. White's needs the remainder by 9 to cut off
        // Black's above it; Black's is the top digit and needs none.
        const uint32_t whitePawns = c.index / MaterialIncrement[WhitePawn] % 9;
        const uint32_t blackPawns = c.index / MaterialIncrement[BlackPawn];
        EXPECT_GT(whitePawns + blackPawns, 0u) << c.index;
    }
    // Each record has its colour-swapped partner with the negated correction.
    for (int i = 0; i < MaterialCorrectionCount; ++i) {
        uint32_t rest = MaterialCorrections[i].index, digits[12], mirror = 0;
        const uint32_t radix[12] = {3, 3, 3, 3, 2, 2, 2, 2, 3, 3, 9, 9};
        for (int d = 0; d < 12; ++d) {
            digits[d] = rest % radix[d];
            rest /= radix[d];
        }
        for (int d = 11; d >= 0; --d) mirror = mirror * radix[d] + digits[d ^ 1];
        bool found = false;
        // A configuration that mirrors to itself could pass only with a correction of 0, as it has
        // to equal its own negation.
        for (int j = 0; j < MaterialCorrectionCount; ++j)
            found |= MaterialCorrections[j].index == mirror &&
                     MaterialCorrections[j].correction == -MaterialCorrections[i].correction;
        EXPECT_TRUE(found) << MaterialCorrections[i].index;
    }
}

TEST(MaterialCorrections, TellingRowsAreListed) {
    const MaterialCounts knight = {0, 1, 0, 0, 0, 0}, knightTwoPawns = {2, 1, 0, 0, 0, 0};
    const MaterialCounts rookPawn = {1, 0, 0, 0, 1, 0}, queen = {0, 0, 0, 0, 0, 1}, queenPawn = {1, 0, 0, 0, 0, 1};
    const MaterialCounts rook = {0, 0, 0, 0, 1, 0}, lightBishopPawn = {1, 0, 1, 0, 0, 0};
    const MaterialCounts lightBishop = {0, 0, 1, 0, 0, 0}, darkBishopKnightPawn = {1, 1, 0, 1, 0, 0};
    // Positive corrections favour White. The first two rows are one configuration seen from both
    // sides, 47 and -47, and fix the sign.
    struct Row {
        uint32_t index;
        int correction;
    } rows[] = {
        {materialIndexOf(knight, knightTwoPawns), 47},        {materialIndexOf(knightTwoPawns, knight), -47},
        {materialIndexOf(lightBishop, darkBishopKnightPawn), 120}, {materialIndexOf(rookPawn, queen), 120},
        {materialIndexOf(lightBishopPawn, rookPawn), 88},     {materialIndexOf(queen, queenPawn), 38},
        {materialIndexOf(rookPawn, rook), 13},
    };
    for (const Row& row : rows) {
        // Searches the whole list, so the test does not depend on the order of the records.
        bool found = false;
        for (int i = 0; i < MaterialCorrectionCount; ++i)
            found |= MaterialCorrections[i].index == row.index && MaterialCorrections[i].correction == row.correction;
        EXPECT_TRUE(found) << row.index;
    }
}

// The table compiled in is the one the rules compute, byte for byte.
TEST(MaterialTable, CompiledInTableIsTheComputedOne) {
    // On the heap, since it holds all 944784 entries.
    std::vector<MaterialEntry> computed(MaterialEntryCount);
    computeMaterialTable(computed.data());
    uint32_t first = 0;  // the first entry that differs, for the message
    // The bound is tested before the entry is read. The loop stops at the first difference, so
    // first equals the entry count just when all entries agree.
    while (first < MaterialEntryCount && std::memcmp(&computed[first], &materialTable[first], sizeof(MaterialEntry)) == 0)
        ++first;
    EXPECT_EQ(first, MaterialEntryCount);
}

}  // namespace
