// The number of processors this process may use.
#include "platform/cpu.h"

#include <sched.h>
#include <unistd.h>

int logicalProcessorCount() {
    // The affinity mask, not the machine's total, is what this process can run on.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}
