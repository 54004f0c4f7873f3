// Builders of the board tables, called in order by initTables (and by tests
// that need one table on its own). They fill tables that hold zeros, as the
// program is loaded with them.
#pragma once

#include <cstddef>

#include "board/types.h"

void buildGeometryTables();   // leaper attacks, lines, slider masks, between and line
void buildFileRankTables();   // ranksAbove ... shelterFiles
void buildCaptureScores();
void buildFenLetters();
void buildHashKeys();          // draws every key from a freshly seeded generator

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
// Fills the block of every square of a table from the ray walks (needs the
// masks of buildGeometryTables and the offsets).
void fillSliderAttackTable(Bitboard* table);

// Attack set of a bishop (rook when Rook) on s, walked ray by ray.
template <bool Rook>
Bitboard slidingAttacksByRays(int s, Bitboard occupancy);
