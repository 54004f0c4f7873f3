// Builders of the board tables, called in order by initTables (and by tests
// that need one table on its own). They fill tables that hold zeros, as the
// program is loaded with them.
#pragma once

#include "board/types.h"

void buildGeometryTables();   // leaper attacks, lines, slider masks, between and line
void buildFileRankTables();   // ranksAbove ... shelterFiles
void buildCaptureScores();
void buildFenLetters();
void buildHashKeys();          // draws every key from a freshly seeded generator

// Creates and fills (master) or opens (child) the sliding attack mapping; a
// failure ends the process.
void mapSliderAttackTable();
// Moves this process's lookups to a private copy of the mapping (on a huge
// page where the system grants one); before the process's first search.
void copySliderAttackTable();
// Fills the block of every square of the mapping from the ray walks.
void fillSliderAttackTable(Bitboard* table);

// Attack set of a bishop (rook when Rook) on s, walked ray by ray.
template <bool Rook>
Bitboard slidingAttacksByRays(int s, Bitboard occupancy);
