// Searching the moves of a split point: the owner's two passes (runSplit) and
// the one move a joining child searches, both exactly as the serial search would.
#pragma once

#include "parallel/shared_control_area.h"

struct SplitResult {
    int value;
    Move move;    // the cutoff move, or 0
    bool cutoff;  // value >= beta by move (here or in a child)
    bool probed;  // the transposition table decided the node: return value, store nothing
};

// The owner, after its move loop: opens split point index (the node's ply),
// searches the entries with the children and closes it. bestBefore is the
// node's best value from the moves searched at once (null-window nodes).
template <int Us> SplitResult runSplit(int index, int bestBefore);

// One entry's move from the split node (current record): reduced depth first,
// the re-search at the full depth after a fail-high (null window) or a result
// above alpha (PV). Makes and unmakes the move.
template <int Us> int searchSplitMove(const SplitEntry& entry, bool pvNode, int alpha, int beta);
