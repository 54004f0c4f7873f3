// The flags word every tree search takes: a hint move, the parent's extension
// and the switches of the node's entry steps, with the combinations the
// searches hand to their children.
#pragma once

#include <cstdint>

constexpr uint32_t HintMoveMask = 0xFFFF;
constexpr int ParentExtensionShift = 16;
constexpr uint32_t ParentExtensionMask = 0xF0000;
constexpr uint32_t ProbeHash = 0x100000;
constexpr uint32_t CheckDraws = 0x200000;
constexpr uint32_t Evaluate = 0x400000;
constexpr uint32_t NoNullMove = 0x800000;
constexpr uint32_t NoKillerUpdate = 0x1000000;
constexpr uint32_t NeedMove = 0x2000000;

// The entry steps a node skips when its caller has done them already.
constexpr uint32_t EntryTests = CheckDraws | Evaluate;
// An ordinary child after a move: every entry step.
constexpr uint32_t ChildFlags = ProbeHash | CheckDraws | Evaluate;
// A child the parent evaluated itself (to test that the move answers check).
constexpr uint32_t EvaluatedChildFlags = ProbeHash | CheckDraws;
// The child after a null move: no draw test, the evaluation is the parent's.
constexpr uint32_t NullMoveChildFlags = ProbeHash;
// Internal iterative deepening on the node's own position: it looks for a
// move, leaves the killers alone and must not pass.
constexpr uint32_t DeepeningFlags = ProbeHash | NoNullMove | NoKillerUpdate | NeedMove;
