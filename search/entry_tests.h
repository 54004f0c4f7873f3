// The tests a null-window node (scoutSearch, evasionSearch) makes on entry,
// before any hash probe: the mate-distance bounds and draws by rule (both with
// CheckDraws), and the ply limit.
#pragma once

#include <cstdint>

#include "eval/evaluate.h"
#include "search/node_flags.h"
#include "search/node_rules.h"
#include "search/search.h"

// True when the tests decide the node; value is then its result.
inline bool decidedOnEntry(int beta, int ply, uint32_t flags, int& value) {
    if (flags & CheckDraws) {
        if (ply - MateScore >= beta) {
            value = beta;
            return true;
        }
        if (MateScore - ply < beta) {
            value = beta - 1;
            return true;
        }
    }
    // The ply limit holds at every node, also those reached without CheckDraws
    // (null-move children), so that no line outgrows the state stack.
    if (ply >= PlyLimit) {
        evaluate();
        value = currentState->evaluation;
        return true;
    }
    if ((flags & CheckDraws) && drawnByRule()) {
        value = 0;
        return true;
    }
    return false;
}
