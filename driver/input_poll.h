// Input polling during a search and the search abort.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/search.h"

extern int64_t lastInfoPrint;
extern char pendingInfo[64];  // latest current-move line, empty once written

// Handles waiting input, the pending current-move line and the hard time limit.
void pollInTree();
// The same between iterations, with the root's time figure and the full predicate.
void pollAtRoot();
// Sets stopRequested and throws SearchAborted; caught by the root search.
[[noreturn]] void abortSearch();

// The test at the entry of the null-window and exclusion searches.
inline void pollIfDue() {
    if (nodeCount - lastPollNodes > PollInterval) {
        lastPollNodes = nodeCount;
        pollInTree();
    }
}
