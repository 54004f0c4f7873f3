// Leaf counts of the legal move tree, through the engine's own generators,
// legality test, evaluation attack sets and make/unmake.
#pragma once

#include <cstdint>

constexpr int PerftMaxDepth = 20;

// Leaves of the legal move tree of the current position at depth (1 or more),
// every promotion counted with all four pieces.
uint64_t perft(int depth);

// "perft N": one "<move>: <count>" line per legal root move, an empty line,
// then "Nodes searched: <total>".
void perftCommand(const char* line);
