// The polls of a running search.
#include "search/search_poll.h"

#include <cstdint>

#include "platform/clock.h"
#include "search/root_search.h"
#include "search/search_control.h"
#include "search/time_control.h"

namespace {

void handleInput() {
    if (stopRequested) abortSearch();
    if (searchHooks.handleInput != nullptr) searchHooks.handleInput();
    if (stopRequested) abortSearch();
}

// A limit that ends the search without a "stop": an infinite or ponder
// search then waits for "stop" with its result.
[[noreturn]] void endAtLimit() { throw SearchAborted{}; }

}  // namespace

void pollInTree() {
    handleInput();
    int64_t now = tickCount();
    if (searchHooks.writeProgress != nullptr) searchHooks.writeProgress(now);
    int64_t elapsed = now - searchStart;
    if (timeUp(static_cast<int>(elapsed > INT32_MAX ? INT32_MAX : elapsed), rootFlags, true)) abortSearch();
    if (nodeLimitReached()) endAtLimit();
}

void pollAtRoot() {
    handleInput();
    if (searchHooks.writeProgress != nullptr) searchHooks.writeProgress(tickCount());
    if (timeUp(timeFigure, rootFlags, false)) abortSearch();
    if (nodeLimitReached()) endAtLimit();
}
