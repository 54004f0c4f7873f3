// The polls of a running search: input through the driver's hook, the time
// predicate and the node limit; each either returns or ends the search.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/search.h"

// Inside the tree: the hard time limit and the node limit.
void pollInTree();
// Between iterations: the full time predicate with the root's time figure.
void pollAtRoot();

// The test at the entry of the null-window and exclusion searches.
inline void pollIfDue() {
    if (nodeCount - lastPollNodes > PollInterval) {
        lastPollNodes = nodeCount;
        pollInTree();
    }
}
