// Time management: the limits, the allotment, the time predicate and the
// CPUTime clock.
#include "search/time_control.h"

#include <algorithm>

#include "board/position.h"
#include "platform/clock.h"
#include "search/root_search.h"
#include "search/search_control.h"

SearchLimits limits = {0, 0, false, DepthLimit, 0, 0, false, false, {}, 0};
int64_t searchStart = 0;
int ownClock = OwnClockUnset;
int ownIncrement = OwnClockUnset;

void allotTime(int time, int inc, int movesToGo) {
    if (movesToGo != 0) movesToGo = movesToGo - 1 > 1 ? movesToGo - 1 : 1;
    int reserve = time / 2 < 1000 ? time / 2 : 1000;
    // A search overshoots its hard limit by up to one poll interval (and more on a
    // loaded machine): the last few milliseconds of a clock are never planned for.
    if (reserve < ReserveFloor) reserve = ReserveFloor;
    int usable = time - reserve > 0 ? time - reserve : 0;
    int k = movesToGo != 0 ? movesToGo : 29;
    if (k > 29) k = 29;
    limits.hardLimit = usable / 3;
    int64_t budget = (static_cast<int64_t>(usable) + static_cast<int64_t>(k) * inc) / k;
    if (budget > usable) budget = usable;
    int64_t target = budget * 120 / 100;
    limits.targetTime = static_cast<int>(target < usable ? target : usable);
    if (options.ponderOption) limits.targetTime = static_cast<int>(int64_t(limits.targetTime) * 120 / 100);
}

void setSearchLimits(const GoRequest& go) {
    // Any word of the clock, or a move time, makes the search a timed one; the
    // other limits add to it, whichever comes first ends the search.
    noTimeLimit = !(go.clockGiven || go.movetimeGiven) || go.infinite || go.ponder;
    limits.movetimeGiven = go.movetimeGiven;
    limits.targetTime = limits.hardLimit = 0;
    stopRequested = false;

    // At least one ply is searched, at most as many as the depth limit allows.
    limits.maxDepth = DepthLimit;
    if (go.depthGiven) limits.maxDepth = 2 * std::clamp(go.depth, 1, MaxSearchPlies) + 2;
    limits.mateMoves = 0;
    if (go.mateGiven) {
        // A mate in n moves is 2n - 1 plies deep; the search looks twice as deep
        // before it gives up, so that extensions and reductions do not hide it.
        limits.mateMoves = std::clamp(go.mate, 1, MaxSearchPlies);
        limits.maxDepth = std::min(limits.maxDepth, 2 * std::min(4 * limits.mateMoves, MaxSearchPlies) + 2);
    }
    limits.nodeLimit = go.nodesGiven ? std::max<uint64_t>(go.nodes, 1) : 0;
    const bool anyLimit = go.clockGiven || go.movetimeGiven || go.depthGiven || go.nodesGiven || go.mateGiven;
    limits.waitForStop = go.infinite || go.ponder || !anyLimit;
    limits.searchMovesActive = go.searchMovesGiven;
    limits.searchMovesCount = go.searchMovesCount;
    std::copy_n(go.searchMoves, go.searchMovesCount, limits.searchMoves);

    int side = currentState->side;
    int time = go.clock[side], inc = go.increment[side];
    if (ownClock == OwnClockUnset) {
        ownClock = time / 10;
        ownIncrement = inc / 10;
    }
    if (options.cpuTimeOption) {
        time = ownClock;
        inc = ownIncrement;
    }
    allotTime(time, inc, go.movesToGo);
    if (go.movetimeGiven) {
        limits.hardLimit = go.movetime - std::clamp(go.movetime / 2, 0, MovetimeReserve);
        int64_t target = int64_t(go.movetime) * 100;
        limits.targetTime = static_cast<int>(target > INT32_MAX ? INT32_MAX : target);
    }
}

bool timeUp(int elapsed, const RootFlags& flags, bool quick) {
    int t = limits.targetTime, h = limits.hardLimit;
    if (noTimeLimit) return false;
    if (elapsed > h) return true;
    if (quick) return false;
    if (2 * int64_t(elapsed) > h && !limits.movetimeGiven) return true;
    if (flags.scoreDropped) return false;
    if (elapsed > t) return true;
    if (flags.bestMoveChanged || flags.firstMoveFailedLow) return false;
    if (100 * int64_t(elapsed) > 70 * int64_t(t)) return true;
    if (flags.firstMoveStable == 0) return false;
    if (100 * int64_t(elapsed) > 60 * int64_t(t)) return true;
    if (flags.singularLevel == 0) return false;
    if (100 * int64_t(elapsed) > 30 * int64_t(t)) return true;
    if (flags.singularLevel >= 2 && 100 * int64_t(elapsed) > 20 * int64_t(t)) return true;
    return false;
}

void ponderHit() {
    noTimeLimit = false;
    limits.waitForStop = false;
    if (rootMoveCount == 1) stopRequested = true;
    if (!rootFlags.scoreDropped && !rootFlags.firstMoveFailedLow && timeUp(timeFigure, lastRootFlags, false))
        stopRequested = true;
}

bool nodeLimitReached() { return limits.nodeLimit != 0 && totalNodes() >= limits.nodeLimit; }

bool mateLimitReached(int score) { return limits.mateMoves != 0 && score >= MateScore - (2 * limits.mateMoves - 1); }

void updateOwnClock() {
    // Before the first search of a game the clock is unset and stays so.
    if (ownClock == OwnClockUnset) return;
    int64_t clock = int64_t(ownClock) + ownIncrement - (tickCount() - searchStart);
    if (clock < ownIncrement) clock = ownIncrement;
    ownClock = static_cast<int>(clock > INT32_MAX ? INT32_MAX : clock);
}

void resetSearchLimits() {
    limits.maxDepth = DepthLimit;
    limits.nodeLimit = 0;
    limits.mateMoves = 0;
    limits.waitForStop = false;
    limits.searchMovesActive = false;
    limits.searchMovesCount = 0;
    limits.movetimeGiven = false;
    limits.hardLimit = limits.targetTime = 0;
    ownClock = ownIncrement = OwnClockUnset;
}
