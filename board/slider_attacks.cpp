// The sliding attack lookup: fixed shifts, block offsets, the shared mapping
// that the master fills and every other process of the engine opens, and each
// process's private copy of it.
#include <cstdio>
#include <cstring>

#include "board/tables.h"
#include "board/tables_build.h"
#include "platform/private_memory.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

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
uint32_t bishopOffset[64];
uint32_t rookOffset[64];
const Bitboard* sliderAttackTable = nullptr;

namespace {

constexpr size_t SliderTableEntries = 107648;
constexpr size_t SliderTableBytes = SliderTableEntries * sizeof(Bitboard);

void computeOffsets() {
    uint32_t next = 0;
    for (int s = 0; s < 64; ++s) bishopOffset[s] = next, next += 1u << (64 - bishopShift[s]);
    for (int s = 0; s < 64; ++s) rookOffset[s] = next, next += 1u << (64 - rookShift[s]);
}

template <bool Rook>
void fillBlocks(Bitboard* table) {
    const Bitboard* masks = Rook ? rookMask : bishopMask;
    const uint64_t* magics = Rook ? rookMagic : bishopMagic;
    const uint8_t* shifts = Rook ? rookShift : bishopShift;
    const uint32_t* offsets = Rook ? rookOffset : bishopOffset;
    for (int s = 0; s < 64; ++s) {
        int maskSquares[12];
        int n = 0;
        for (Bitboard m = masks[s]; m && n < 12;) maskSquares[n++] = popLowest(m);
        for (uint32_t i = 0; i < (1u << n); ++i) {
            Bitboard occupancy = 0;
            for (int j = 0; j < n; ++j)
                if (i & (1u << j)) occupancy |= squareBit(maskSquares[j]);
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
        int f = fileOf(s) + step[0], r = rankOf(s) + step[1];
        for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += step[0], r += step[1]) {
            const Bitboard bit = squareBit(makeSquare(f, r));
            attacks |= bit;
            if (occupancy & bit) break;
        }
    }
    return attacks;
}
template Bitboard slidingAttacksByRays<false>(int, Bitboard);
template Bitboard slidingAttacksByRays<true>(int, Bitboard);

void fillSliderAttackTable(Bitboard* table) {
    fillBlocks<false>(table);
    fillBlocks<true>(table);
}

void mapSliderAttackTable() {
    computeOffsets();
    char name[64];
    std::snprintf(name, sizeof name, "TOLM_MAGIC_%d", masterProcessId);
    if (isChildProcess) {
        // The master filled it before starting any child; only read it here,
        // each page mapped at its first read (none are made: they exist).
        void* memory = openSharedMemory(name, SliderTableBytes, false);
        if (!memory) fatalError("cannot open the sliding attack table");
        sliderAttackTable = static_cast<const Bitboard*>(memory);
        return;
    }
    void* memory = createSharedMemory(name, SliderTableBytes);
    if (!memory) fatalError("cannot create the sliding attack table");
    fillSliderAttackTable(static_cast<Bitboard*>(memory));
    sliderAttackTable = static_cast<const Bitboard*>(memory);
}

// The lookups of a search run from this process's own copy on a huge page
// where the system grants one: the table is read at random by every slider
// update and exchange test, and on small pages it takes over 200 of them, more
// than the first-level translation buffer holds. Made at the first search, not
// at the start: a process that never searches pays nothing for it. The shared
// mapping stays the source every process copies from; it is read where no
// copy can be made.
void copySliderAttackTable() {
    static bool copied = false;
    if (copied || sliderAttackTable == nullptr) return;
    copied = true;
    void* copy = allocatePrivateMemory(SliderTableBytes);
    if (!copy) return;
    std::memcpy(copy, sliderAttackTable, SliderTableBytes);
    sliderAttackTable = static_cast<const Bitboard*>(copy);
}
