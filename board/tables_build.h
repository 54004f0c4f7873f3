// The sliding attack table: its size, the build's copy, the offsets computed
// at start-up, and its filling from the ray walks (by the build, and by the
// tests that compare).
#pragma once

#include <cstddef>

#include "board/types.h"

// The sliding attack table's size, in entries and in bytes.
constexpr size_t SliderTableEntries = 107648;
constexpr size_t SliderTableBytes = SliderTableEntries * sizeof(Bitboard);
// The table as the build filled it (board/compiled_attacks.cpp).
extern "C" const Bitboard compiledSliderAttacks[SliderTableEntries];

// The start of each square's block of the table, from the fixed shifts.
void computeSliderOffsets();
// Moves this process's lookups to a private copy of the compiled table (on a
// huge page where the system grants one); before the process's first search.
void copySliderAttackTable();
// Fills the block of every square of a table from the ray walks (needs the offsets).
void fillSliderAttackTable(Bitboard* table);

// Attack set of a bishop (rook when Rook) on s, walked ray by ray.
template <bool Rook>
Bitboard slidingAttacksByRays(int s, Bitboard occupancy);
