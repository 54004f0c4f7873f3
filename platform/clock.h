// Monotonic millisecond clock.
#pragma once

#include <cstdint>

int64_t tickCount();        // milliseconds of a monotonic clock
int64_t processCpuTimeMs(); // CPU time used by this process, milliseconds
