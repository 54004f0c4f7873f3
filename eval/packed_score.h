// PackedScore: a middlegame score in the low 16 bits and an endgame score in the
// high 16 bits of one int32, so that both halves travel in one addition.
#pragma once

#include <cstdint>

using PackedScore = int32_t;

constexpr PackedScore makeScore(int mg, int eg) { return mg + eg * 65536; }

constexpr int mgOf(PackedScore s) { return static_cast<int16_t>(static_cast<uint16_t>(s)); }
// A negative middlegame half borrows one from the upper half; bit 15 gives it back.
constexpr int egOf(PackedScore s) { return (s >> 16) + ((s >> 15) & 1); }
