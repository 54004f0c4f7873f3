// Scheduling on Windows: the process affinity mask, the idle priority class,
// Sleep, and waiting on a shared word by short sleeps.
#include "platform/scheduling.h"

#include <windows.h>

#include "platform/atomics.h"
#include "platform/clock.h"

namespace {

// The processors of the process's own mask, and of the system's.
bool affinityMasks(DWORD_PTR& process, DWORD_PTR& system) {
    return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0;
}

}  // namespace

int allowedProcessors(int* list, int capacity) {
    DWORD_PTR process = 0, system = 0;
    int count = 0;
    if (affinityMasks(process, system))
        for (int cpu = 0; cpu < static_cast<int>(8 * sizeof process) && count < capacity; ++cpu)
            if (process & (DWORD_PTR(1) << cpu)) list[count++] = cpu;
    if (count == 0 && capacity > 0) list[count++] = 0;
    return count;
}

bool processorSetNarrowed() {
    DWORD_PTR process = 0, system = 0;
    return affinityMasks(process, system) && process != system;
}

// The processors given come from allowedProcessors, so every mask stays within
// the process's allowed set; a refusal leaves the placement to the system.
void pinToProcessor(int processor) {
    if (processor >= 0 && processor < static_cast<int>(8 * sizeof(DWORD_PTR)))
        SetProcessAffinityMask(GetCurrentProcess(), DWORD_PTR(1) << processor);
}

void allowProcessors(const int* list, int count) {
    DWORD_PTR mask = 0;
    for (int i = 0; i < count; ++i)
        if (list[i] >= 0 && list[i] < static_cast<int>(8 * sizeof mask)) mask |= DWORD_PTR(1) << list[i];
    if (mask != 0) SetProcessAffinityMask(GetCurrentProcess(), mask);
}

void setIdlePriority() { SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS); }

void sleepMilliseconds(int milliseconds) { Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0); }

void yieldProcessor() { SwitchToThread(); }

// WaitOnAddress works within one process only, and the word is shared between
// processes: the waiter looks at it again after every millisecond's sleep.
void waitWhileEqual(uint32_t* word, uint32_t expected, int timeoutMs) {
    const int64_t deadline = tickCount() + timeoutMs;
    while (loadAcquire(*word) == expected && tickCount() < deadline) Sleep(1);
}

void wakeWaiters(uint32_t* word) { (void)word; }
