// The "bench" command: a fixed list of positions searched to a fixed depth; the
// node count is the search's signature.
#pragma once

#include <cstdint>

constexpr int BenchDepth = 8;  // plies

constexpr int BenchPositionCount = 40;
extern const char* const BenchPositions[BenchPositionCount];

// Clears the tables, searches every position and writes the totals; returns the nodes.
uint64_t benchCommand();
