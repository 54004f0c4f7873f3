// The parallel search's counters and a child's phases.
#include "parallel/parallel_counters.h"

#include <algorithm>

#include "platform/clock.h"

ParallelCounters parallelCounters = {};
// A zero move means that no such fail-high has been recorded, and the report then leaves its line
// out.
RootFailHigh lastUnfinishedFailHigh = {};
RootFailHigh runningRootReSearch = {};

namespace {

ChildPhase phase = ChildPhase::Idle;
// Zero until the first phase change, which therefore adds no time: there is no earlier start to
// measure from.
uint64_t phaseStart = 0;
// Processor time in ms when the child last left Idle; it stays put through changes between
// Spinning and Joined.
int64_t busyCpuStart = 0;

}  // namespace

// The time since the last change is charged to the phase being left, so a phase still running is
// not yet in the totals.
bool enterChildPhase(ChildPhase next) {
    if (next == phase) return false;
    const uint64_t now = counterClockNs();
    const uint64_t spent = phaseStart == 0 ? 0 : now - phaseStart;
    if (phase == ChildPhase::Idle) parallelCounters.idleNs += spent;
    else if (phase == ChildPhase::Spinning) parallelCounters.spinningNs += spent;
    else parallelCounters.joinedNs += spent;
    // Processor time asks the system: only when the master starts or ends a search.
    if (phase == ChildPhase::Idle) busyCpuStart = processCpuTimeMs();
    else if (next == ChildPhase::Idle)
        parallelCounters.busyCpuMs += static_cast<uint64_t>(std::max<int64_t>(processCpuTimeMs() - busyCpuStart, 0));
    phase = next;
    phaseStart = now;
    return true;
}
