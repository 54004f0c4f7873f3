// The sliding attack lookup's layout (fixed shifts, block offsets) and its
// contents from the ray walks: what the build writes out and compiles in, and
// what the tests compare the compiled table with.
#include "board/tables.h"
#include "board/tables_build.h"

// 64 minus the number of squares in each square's mask, a1 first.
uint8_t bishopShift[64] = {
    58, 59, 59, 59, 59, 59, 59, 58,  //
    59, 59, 59, 59, 59, 59, 59, 59,  //
    59, 59, 57, 57, 57, 57, 59, 59,  //
    59, 59, 57, 55, 55, 57, 59, 59,  //
    59, 59, 57, 55, 55, 57, 59, 59,  //
    59, 59, 57, 57, 57, 57, 59, 59,  //
    59, 59, 59, 59, 59, 59, 59, 59,  //
    58, 59, 59, 59, 59, 59, 59, 58,
};
// A corner rook has the largest mask, 6 file squares and 6 rank squares, so a1 holds 64 - 12 = 52
// and its block has 4096 entries.
uint8_t rookShift[64] = {
    52, 53, 53, 53, 53, 53, 53, 52,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    53, 54, 54, 54, 54, 54, 54, 53,  //
    52, 53, 53, 53, 53, 53, 53, 52,
};
// Both offset arrays stay zero until computeSliderOffsets runs; until then every lookup would land
// in the first block.
uint32_t bishopOffset[64];
uint32_t rookOffset[64];

// Lays the blocks end to end, bishops first. Bishop a1 takes 1 << 6 = 64 entries, so b1 starts at
// 64; the rooks start at 5248 and the total reaches SliderTableEntries.
void computeSliderOffsets() {
    uint32_t next = 0;
    for (int s = 0; s < 64; ++s) bishopOffset[s] = next, next += 1u << (64 - bishopShift[s]);
    for (int s = 0; s < 64; ++s) rookOffset[s] = next, next += 1u << (64 - rookShift[s]);
}

namespace {

template <bool Rook>
void fillBlocks(Bitboard* table) {
    const Bitboard* masks = Rook ? rookMask.data() : bishopMask.data();
    const uint64_t* magics = Rook ? rookMagic : bishopMagic;
    const uint8_t* shifts = Rook ? rookShift : bishopShift;
    const uint32_t* offsets = Rook ? rookOffset : bishopOffset;
    for (int s = 0; s < 64; ++s) {
        int maskSquares[12];
        int n = 0;
        for (Bitboard m = masks[s]; m && n < 12;) maskSquares[n++] = popLowest(m);
        // Counts through every subset of the mask: bit j of i puts a blocker on maskSquares[j], so
        // 12 squares give 4096 occupancies.
        for (uint32_t i = 0; i < (1u << n); ++i) {
            Bitboard occupancy = 0;
            for (int j = 0; j < n; ++j)
                if (i & (1u << j)) occupancy |= squareBit(maskSquares[j]);
            // The index must match bishopAttacks and rookAttacks. Occupancies sharing a slot
            // overwrite each other, so the magics may only merge those with equal attack sets.
            table[offsets[s] + ((occupancy * magics[s]) >> shifts[s])] =
                slidingAttacksByRays<Rook>(s, occupancy);
        }
    }
}

}  // namespace

template <bool Rook>
Bitboard slidingAttacksByRays(int s, Bitboard occupancy) {
    static constexpr int rookSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static constexpr int bishopSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const auto& steps = Rook ? rookSteps : bishopSteps;
    Bitboard attacks = 0;
    for (const auto& step : steps) {
        // Starting one step away leaves s itself out, and testing file and rank separately stops a
        // ray from wrapping round the board edge.
        int f = fileOf(s) + step[0], r = rankOf(s) + step[1];
        for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += step[0], r += step[1]) {
            const Bitboard bit = squareBit(makeSquare(f, r));
            attacks |= bit;
            // The blocker's square is already added, so a piece of either colour counts as
            // attacked.
            if (occupancy & bit) break;
        }
    }
    return attacks;
}
// The template's body is visible only here, so other files link against these two instantiations.
template Bitboard slidingAttacksByRays<false>(int, Bitboard);
template Bitboard slidingAttacksByRays<true>(int, Bitboard);

void fillSliderAttackTable(Bitboard* table) {
    fillBlocks<false>(table);
    fillBlocks<true>(table);
}

