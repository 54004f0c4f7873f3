// The polls of a running search: input through the driver's hook, the time
// predicate and the node limit; each either returns or ends the search.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "platform/process.h"
#include "search/search.h"

// Inside the tree: the hard time limit and the node limit.
void pollInTree();
// Between iterations: the full time predicate with the root's time figure.
void pollAtRoot();

// The master's test at the entry of every search: null-window, exclusion, PV,
// evasion and both quiescence forms. A quiescence subtree can grow to millions
// of nodes without reaching a null-window entry; polling there too keeps
// "stop", "quit", "isready" and the hard limit answered however it grows.
inline void pollIfDue() {
    if (isChildProcess) return;
    if (nodeCount - lastPollNodes > PollInterval) [[unlikely]] {
        lastPollNodes = nodeCount;
        pollInTree();
    }
}
