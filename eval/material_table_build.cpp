// The computation of the material table: balance, phase, scale factors and
// specialist flags for every combination of piece counts. The build runs it
// (generators/material_table_writer.cpp); the engine reads the result.
#include "eval/material_table.h"

#include <algorithm>

namespace {

// A value at the four interpolation points: phase 32, 24, 8 and 0. Kept as four
// integers; no component ever leaves 16 bits, so this equals the packed form.
struct StagedScore {
    int c32, c24, c8, c0;
};

// A negative count subtracts the term: makeSide uses that for penalties, computeEntry to take
// Black's material from White's.
void addStaged(StagedScore& total, const StagedScore& term, int count) {
    total.c32 += term.c32 * count;
    total.c24 += term.c24 * count;
    total.c8 += term.c8 * count;
    total.c0 += term.c0 * count;
}

constexpr StagedScore PawnValue = {80, 90, 110, 125};
constexpr StagedScore KnightValue = {265, 280, 320, 355};
constexpr StagedScore BishopValue = {280, 295, 325, 360};
constexpr StagedScore RookValue = {405, 450, 550, 610};
constexpr StagedScore QueenValue = {800, 875, 1025, 1150};
constexpr StagedScore BishopPair = {35, 40, 50, 55};
// The three pawn-dependent terms are multiplied by how far the pawn count is from five, so they
// vanish at five pawns and change sign there.
constexpr StagedScore BishopPairPawns = {0, 1, 2, 3};
constexpr StagedScore KnightPawns = {0, 2, 4, 5};
constexpr StagedScore RookPawns = {5, 4, 2, 0};
constexpr StagedScore MajorRedundancy = {8, 10, 14, 16};
constexpr StagedScore BishopPairNoMinors = {5, 5, 5, 5};

// One side's counts with the sums the rules use, and its material as a
// StagedScore (White's point of view), [1] when the opponent has no minor.
struct Side {
    int pawns, knights, light, dark, rooks, queens;
    int bishops, minors, majors, pieces, points;
    bool bishopPair;
    StagedScore material[2];
};

// Expects at most one bishop of each square colour, so that two bishops are one of each, as
// bishopPair assumes.
Side makeSide(int pawns, int knights, int light, int dark, int rooks, int queens) {
    Side s;
    s.pawns = pawns;
    s.knights = knights;
    s.light = light;
    s.dark = dark;
    s.rooks = rooks;
    s.queens = queens;
    s.bishops = light + dark;
    s.minors = knights + s.bishops;
    s.majors = rooks + queens;
    s.pieces = s.minors + s.majors;
    s.points = 3 * s.minors + 5 * rooks + 10 * queens;
    s.bishopPair = s.bishops == 2;
    StagedScore v = {0, 0, 0, 0};
    addStaged(v, PawnValue, pawns);
    addStaged(v, KnightValue, knights);
    addStaged(v, BishopValue, s.bishops);
    addStaged(v, RookValue, rooks);
    addStaged(v, QueenValue, queens);
    if (s.bishopPair) {
        addStaged(v, BishopPair, 1);
        // With 8 pawns the count is -3 and the pair loses 9 of its 55 at phase 0; with no pawns
        // the count is 5 and it gains 15.
        addStaged(v, BishopPairPawns, -(pawns - 5));
    }
    addStaged(v, KnightPawns, knights * (pawns - 5));
    addStaged(v, RookPawns, -rooks * (pawns - 5));
    // Two rooks alone are charged three times, twice as rooks and once as two majors; a rook with
    // a queen is charged once.
    addStaged(v, MajorRedundancy, -((rooks == 2 ? 2 : 0) + (s.majors >= 2 ? 1 : 0)));
    s.material[0] = v;
    if (s.bishopPair) addStaged(v, BishopPairNoMinors, 1);
    s.material[1] = v;
    return s;
}

// 972 configurations of one side; every pairing of two sides gives 972 * 972 = 944784, which is
// MaterialEntryCount.
constexpr int SideCount = 9 * 3 * 2 * 2 * 3 * 3;
// Slots run from 0 to 971. Dark comes before light here while makeSide takes light first, and
// since both are ints a swap would compile unnoticed.
constexpr int sideSlot(int pawns, int knights, int dark, int light, int rooks, int queens) {
    return ((((pawns * 3 + knights) * 2 + dark) * 2 + light) * 3 + rooks) * 3 + queens;
}

// Linear between the two nearest points, for phases 0 to 32: phase 4 lies halfway between c8 and
// c0. Division truncates toward zero, so a negated score gives the negated result and
// colour-mirrored entries stay exact negatives.
int interpolate(const StagedScore& v, int phase) {
    if (phase >= 24) return (v.c32 * (phase - 24) + v.c24 * (32 - phase)) / 8;
    if (phase >= 8) return (v.c24 * (phase - 8) + v.c8 * (24 - phase)) / 16;
    return (v.c8 * phase + v.c0 * (8 - phase)) / 8;
}

void lower(int& x, int k) { x = std::min(x, k); }

// Also true for some sides with two bishops, so both callers first make sure that each side has
// exactly one.
bool oppositeBishops(const Side& a, const Side& b) {
    return (a.light == 1 && b.dark == 1) || (a.dark == 1 && b.light == 1);
}

// The passes run in a fixed order: lower() only tightens a limit, while a plain assignment
// replaces what earlier passes left, so the final passes can restore a full scale. Each rule
// treats both colours alike; swapping w and b negates the score and swaps the scales.
MaterialEntry computeEntry(const Side& w, const Side& b) {
    const Side* sides[2] = {&w, &b};
    // The usual starting pieces give 8 + 3 * 4 + 6 * 2 = 32; second queens would exceed that,
    // hence the cap.
    const int phase = std::min(32, w.minors + b.minors + 3 * (w.rooks + b.rooks) + 6 * (w.queens + b.queens));

    // Each side's variant is chosen by the other side's minors, which is why makeSide prepares two
    // sums.
    StagedScore staged = w.material[b.minors == 0];
    addStaged(staged, b.material[w.minors == 0], -1);
    int v = interpolate(staged, phase);

    // In fifteenths. The scale is stored for the evaluation to apply, whereas the multiplier is
    // used up below in materialScore.
    int scale[2] = {15, 15};
    int multiplier[2] = {15, 15};
    for (int c = 0; c < 2; ++c) {
        const Side& us = *sides[c];
        const Side& them = *sides[c ^ 1];
        if (us.pawns <= 1) {
            scale[c] = 13;
            if (us.rooks == 1 && us.minors == 0 && us.queens == 0 && them.rooks == 1) multiplier[c] = 11;
            if (us.pawns == 0) scale[c] = 10;
            if (us.majors == 0 && us.minors == 1 && them.pieces >= 1) lower(multiplier[c], 1);
        }
    }
    for (int c = 0; c < 2; ++c) {
        const Side& us = *sides[c];
        const Side& them = *sides[c ^ 1];
        // Without pawns a lead of a minor piece or less rarely wins. Rook against bishop leads by
        // 5 - 3 = 2 and keeps 1/15; rook and two knights against rook and knight lead by 11 - 8 =
        // 3 and keep 7/15. Two bishops against a lone knight are exempt.
        if (us.pawns == 0 && us.points - them.points <= 3) {
            const bool pairAgainstLittle =
                us.bishopPair && them.bishops == 0 && them.knights <= 1 && them.majors == 0;
            if (!pairAgainstLittle) {
                if (us.majors > 0 && us.pieces > 2 && us.points - them.points == 3)
                    lower(multiplier[c], 7);
                else
                    lower(multiplier[c], 1);
            }
        }
    }
    for (int c = 0; c < 2; ++c) {
        const Side& us = *sides[c];
        const Side& them = *sides[c ^ 1];
        if (us.majors != 0) continue;
        const int sign = c == 0 ? 1 : -1;
        // Added after interpolation, so the phase does not dilute it: White with 2 pawns against 4
        // gets -250, and the mirrored case +250 through sign.
        if (us.minors == 0 && them.pawns > us.pawns) {
            // In a pawn ending every extra pawn of the opponent counts for more.
            v += sign * 125 * (us.pawns - them.pawns);
        } else if (us.knights == 0 && us.bishops == 1 && them.knights == 0 && them.bishops == 1 &&
                   oppositeBishops(us, them)) {
            // A lead of two pawns or more keeps 7/15, anything less 5/15: 4 pawns against 2 give
            // 7, 3 against 2 give 5.
            lower(scale[c], 7);
            if (us.pawns <= them.pawns + 1) lower(scale[c], 5);
        }
        // A single minor piece cannot force mate, nor can two knights against a bare king. An
        // enemy pawn can spare the defender from stalemate and make the mate possible, so that
        // case keeps a small score instead of a zero scale.
        if (us.pawns == 0) {
            if (us.minors <= 1) {
                scale[c] = 0;
            } else if (us.knights == 2 && us.bishops == 0) {
                if (them.pieces == 0 && them.pawns >= 1)
                    lower(multiplier[c], 3);
                else
                    scale[c] = 0;
            }
        }
    }
    // Pure rook endings, whatever the pawns; a side without pawns already has 10 and keeps it.
    if (w.rooks == 1 && b.rooks == 1 && w.pieces == 1 && b.pieces == 1) {
        lower(scale[0], 11);
        lower(scale[1], 11);
    }
    if (w.queens == 1 && b.queens == 1 && w.pieces == 1 && b.pieces == 1) {
        lower(scale[0], 11);
        lower(scale[1], 11);
    }
    if (w.queens == 0 && b.queens == 0 && w.rooks == 1 && b.rooks == 1 && w.minors == 1 && b.minors == 1 &&
        w.knights == 0 && b.knights == 0 && oppositeBishops(w, b)) {
        lower(scale[0], 12);
        lower(scale[1], 12);
    }
    // Mating material against a bare king: the assignment undoes the reduction for few pawns, so a
    // lone rook goes from 10 back to 15.
    for (int c = 0; c < 2; ++c) {
        const Side& us = *sides[c];
        const Side& them = *sides[c ^ 1];
        if (them.pieces == 0 && them.pawns == 0 &&
            (us.majors > 0 || (us.knights > 0 && us.bishops > 0) || us.bishopPair))
            scale[c] = 15;
    }
    // At most 5 points means no more than one rook or one minor piece, against which a queen wins
    // without pawns too.
    for (int c = 0; c < 2; ++c) {
        const Side& us = *sides[c];
        const Side& them = *sides[c ^ 1];
        if (them.pawns == 0 && them.points <= 5 && us.queens == 1) scale[c] = 15;
    }

    MaterialEntry e;
    // The leading side's multiplier applies, multiplied before dividing. Rook against bishop
    // without pawns: phase 4, v = (235 * 4 + 250 * 4) / 8 = 242, multiplier 1, stored score 16.
    e.materialScore = static_cast<int16_t>(v * (v > 0 ? multiplier[0] : multiplier[1]) / 15);
    e.whiteScale = static_cast<uint8_t>(scale[0]);
    e.blackScale = static_cast<uint8_t>(scale[1]);
    e.phase = static_cast<uint8_t>(phase);
    e.whitePieces = static_cast<uint8_t>(w.pieces);
    e.blackPieces = static_cast<uint8_t>(b.pieces);
    uint8_t flags = 0;
    // A side without pieces sets both specialist flags, one by each half of the tests.
    if (w.pieces <= 1 || b.pieces == 0) flags |= WhiteSpecialist;
    if (b.pieces <= 1 || w.pieces == 0) flags |= BlackSpecialist;
    if (w.knights == 0 && w.majors == 0 && w.bishops <= 1) flags |= WhiteLoneBishop;
    if (b.knights == 0 && b.majors == 0 && b.bishops <= 1) flags |= BlackLoneBishop;
    if (w.majors == 0) flags |= WhiteNoMajor;
    if (b.majors == 0) flags |= BlackNoMajor;
    if (w.minors == 0) flags |= WhiteNoMinor;
    if (b.minors == 0) flags |= BlackNoMinor;
    e.flags = flags;
    return e;
}

}  // namespace

void computeMaterialTable(MaterialEntry* table) {
    static Side sides[SideCount];
    for (int pawns = 0; pawns < 9; ++pawns)
        for (int knights = 0; knights < 3; ++knights)
            for (int dark = 0; dark < 2; ++dark)
                for (int light = 0; light < 2; ++light)
                    for (int rooks = 0; rooks < 3; ++rooks)
                        for (int queens = 0; queens < 3; ++queens)
                            sides[sideSlot(pawns, knights, dark, light, rooks, queens)] =
                                makeSide(pawns, knights, light, dark, rooks, queens);
    // Entries in index order: the digits from the lowest are white queens, black
    // queens, white rooks, ..., black pawns; a side's slot in sides[] is its
    // own digits in the same order.
    uint32_t index = 0;
    // The nesting must match MaterialIncrement, as lookups add those weights: one step of wp
    // passes 81 * 16 * 9 = 11664 entries, the pawn weight there.
    for (int bp = 0; bp < 9; ++bp)
        for (int wp = 0; wp < 9; ++wp)
            for (int bn = 0; bn < 3; ++bn)
                for (int wn = 0; wn < 3; ++wn)
                    for (int bd = 0; bd < 2; ++bd)
                        for (int wd = 0; wd < 2; ++wd)
                            for (int bl = 0; bl < 2; ++bl)
                                for (int wl = 0; wl < 2; ++wl)
                                    for (int br = 0; br < 3; ++br)
                                        for (int wr = 0; wr < 3; ++wr)
                                            for (int bq = 0; bq < 3; ++bq)
                                                for (int wq = 0; wq < 3; ++wq, ++index) {
                                                    const Side& w = sides[sideSlot(wp, wn, wd, wl, wr, wq)];
                                                    const Side& b = sides[sideSlot(bp, bn, bd, bl, br, bq)];
                                                    table[index] = computeEntry(w, b);
                                                }
    // Corrections come last, so no multiplier shrinks them, and they add to the computed score
    // instead of replacing it.
    for (int i = 0; i < MaterialCorrectionCount; ++i) {
        int16_t& score = table[MaterialCorrections[i].index].materialScore;
        // Addition modulo 65536: a score of 100 corrected by -47 is 100 + 65489 = 65589, whose low
        // 16 bits are 53.
        score = static_cast<int16_t>(static_cast<uint16_t>(score) + static_cast<uint16_t>(MaterialCorrections[i].correction));
    }
}
