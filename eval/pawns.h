// Pawn structure: the per-process pawn hash and the evaluation of one
// configuration of pawns, kings and castling rights.
#pragma once

#include <cstdint>

struct PawnEntry {
    uint64_t key;            // pawnKey of the configuration
    int32_t whiteShelter;    // danger to the White king from shelter and storm (larger = weaker)
    int32_t blackShelter;
    uint8_t whiteLight;      // PawnSquareWeight sums of each colour's pawns per square colour
    uint8_t blackLight;
    uint8_t whiteDark;
    uint8_t blackDark;
    uint8_t whitePassedFiles;  // bit f: file f holds a pawn scored as passed
    uint8_t blackPassedFiles;
    uint8_t whiteDrawFactor;   // 0..35, damping of a White advantage
    uint8_t blackDrawFactor;
    int32_t structureScore;    // PackedScore, White's point of view
};

static_assert(sizeof(PawnEntry) == 32, "a pawn hash hit should touch one cache line");

constexpr int PawnHashEntries = 1 << 20;

// PawnHashEntries entries, zero at process start, never cleared, not shared
// between processes. Private memory on huge pages where the system allows
// (32 MB probed at random would miss the TLB), aligned so that no 32-byte
// entry straddles two cache lines.
extern PawnEntry* const pawnHash;
// Makes every page of the pawn hash present, so that no probe pays for a
// page's first use: before the process's first search (a child that is never
// woken never pays for it at all).
void commitPawnHash();

inline PawnEntry* pawnSlot(uint64_t pawnKey) { return &pawnHash[pawnKey & (PawnHashEntries - 1)]; }

// Fills the slot from the board and the castling rights of the current record.
template <bool HardwarePop>
void evaluatePawns(PawnEntry* entry);

// The entry of the current pawn key, computed on a miss.
template <bool HardwarePop>
PawnEntry* probePawnEntry();
