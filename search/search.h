// The tree searches below the root: quiescence, null-window, exclusion,
// evasion and PV searches, each a colour template calling the other side's.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/node_flags.h"

// All scores are fail-soft and from the side to move's point of view; depths
// are half-plies (the quiescence searches count plies from 1 downwards).

// Side to move not in check: stand pat, captures, early quiet checks, a few
// positional quiet moves. Hands a node in check to qEvasion.
template <int Us> int qSearch(int alpha, int beta, int depth, uint32_t flags);
// Side to move in check: evasions, only captures when far below alpha.
template <int Us> int qEvasion(int alpha, int beta, int depth, uint32_t flags);

// Null window (beta - 1, beta) for a side not in check; the node's best move
// is left in hashMove of its record.
template <int Us> int scoutSearch(int beta, int depth, uint32_t flags);
// The singular test: the null-window question with one move left out and
// without hash tables, null move or hash move.
template <int Us> int exclusionSearch(int beta, int depth, Move excluded);

// Null-window search of a side in check (called by scoutSearch).
template <int Us> int evasionSearch(int beta, int depth, uint32_t flags);
// The singular test for a side in check.
template <int Us> int exclusionInCheck(Move excluded, int beta, int depth);

// Full window (alpha, beta) for the principal variation; handles check itself.
// Only the parent-extension bits of flags are read.
template <int Us> int pvSearch(int alpha, int beta, int depth, uint32_t flags);

// The master's nodeCount at its last tree poll; the root clears it with
// nodeCount at the start of every search.
extern uint64_t lastPollNodes;

// Nodes between two tree polls of the master.
constexpr uint64_t PollInterval = 16384;
// Deepest ply at which a node still searches; deeper nodes return their evaluation.
constexpr int PlyLimit = 126;
