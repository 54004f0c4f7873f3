// Millisecond clocks: wall time for the search limits, CPU time for CPUTime.
#include "platform/clock.h"

#include <ctime>

namespace {

int64_t milliseconds(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

int64_t tickCount() { return milliseconds(CLOCK_MONOTONIC); }

int64_t processCpuTimeMs() { return milliseconds(CLOCK_PROCESS_CPUTIME_ID); }
