// Millisecond clocks: wall time for the search limits, CPU time for CPUTime.
#include "platform/clock.h"

#include <windows.h>

namespace {

int64_t counterFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

const int64_t frequency = counterFrequency();

}  // namespace

// The performance counter, not the tick count: it is exact to the millisecond
// (the tick count steps by the 15.6 ms timer interrupt) and never wraps.
int64_t tickCount() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Split so that the multiplication cannot overflow however long the machine runs.
    return now.QuadPart / frequency * 1000 + now.QuadPart % frequency * 1000 / frequency;
}

int64_t processCpuTimeMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto hundredNanoseconds = [](const FILETIME& t) {
        return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (hundredNanoseconds(kernel) + hundredNanoseconds(user)) / 10000;
}
