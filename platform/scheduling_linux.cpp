// Scheduling on Linux: sched_{get,set}affinity, SCHED_IDLE (nice 19 when
// refused), nanosleep, and the futex for waiting on a shared word.
#include "platform/scheduling.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

// Wraps the kernel's affinity, priority, sleep and futex calls; pid 0 makes them act on the
// caller. A list from allowedProcessors, taken before pinToProcessor narrows the set, lets
// allowProcessors restore it. Waiting pairs waitWhileEqual with wakeWaiters on one word.
int allowedProcessors(int* list, int capacity) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        if (capacity > 0) list[0] = 0;
        return 1;
    }
    int count = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && count < capacity; ++cpu)
        if (CPU_ISSET(cpu, &set)) list[count++] = cpu;
    if (count == 0 && capacity > 0) list[count++] = 0;
    return count;
}

bool processorSetNarrowed() {
    int list[MaxProcessors];
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 && allowedProcessors(list, MaxProcessors) < online;
}

void pinToProcessor(int processor) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    sched_setaffinity(0, sizeof set, &set);  // a refusal leaves the placement to the system
}

void allowProcessors(const int* list, int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    // With count 0 the mask stays empty, which the kernel refuses, so the old placement remains.
    for (int i = 0; i < count; ++i) CPU_SET(list[i], &set);
    sched_setaffinity(0, sizeof set, &set);
}

void setIdlePriority() {
    // SCHED_IDLE accepts only static priority 0.
    sched_param parameter = {};
    if (sched_setscheduler(0, SCHED_IDLE, &parameter) != 0) setpriority(PRIO_PROCESS, 0, 19);
}

void sleepMilliseconds(int milliseconds) {
    timespec t = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // An interrupting signal leaves the remaining time in t, so the loop sleeps just the rest.
    while (nanosleep(&t, &t) != 0) {
    }
}

void yieldProcessor() { sched_yield(); }

// The kernel compares the word before sleeping, so a change made just earlier is not missed. It
// can return early: callers must test the word again.
void waitWhileEqual(uint32_t* word, uint32_t expected, int timeoutMs) {
    timespec t = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    // Not the private form: the word is shared between processes.
    syscall(SYS_futex, word, FUTEX_WAIT, expected, &t, nullptr, 0);
}

// Change the word first, or woken waiters find the old value.
void wakeWaiters(uint32_t* word) { syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0); }
