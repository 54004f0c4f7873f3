// Creating and opening the shared control area, messages between processes and
// the split points' spin lock.
#include "parallel/shared_control_area.h"

#include <cstdio>

#include "platform/atomics.h"
#include "platform/child_process.h"
#include "platform/process.h"
#include "platform/scheduling.h"
#include "platform/shared_memory.h"

SharedControlArea* sharedArea = nullptr;
int ownSlot = 0;

namespace {

void areaName(char* buffer, size_t size) { std::snprintf(buffer, size, "TOLM_SHARED_%d", masterProcessId); }

// Spins before the waiter lets the holder run: a fraction of a millisecond of
// pauses, so the hot path never makes a system call. Asking whether the holder
// still runs reads the system's process table: only every YieldsBetweenChecks
// of those.
constexpr int SpinsBetweenYields = 8192;
constexpr int YieldsBetweenChecks = 16;

// The slow path of the lock.
void waitForLock(SplitPoint& split, uint32_t mine) {
    uint32_t expected = 0;
    int yields = 0;
    for (int spins = 0;; ++spins) {
        cpuPause();
        uint32_t holder = loadRelaxed(split.lock);
        if (holder == 0) {
            expected = 0;
            if (compareExchangeAcquire(split.lock, expected, mine)) return;
            continue;
        }
        if (spins < SpinsBetweenYields) continue;
        spins = 0;
        // The holder may be a child at idle priority that the system has put
        // aside: let it run rather than burn the processor it needs.
        if (++yields % YieldsBetweenChecks != 0) {
            yieldProcessor();
            continue;
        }
        // A holder that no longer runs will never let go: take the lock over.
        // Everything it guards is written with single stores, so what a dead
        // holder leaves is at worst an entry marked taken without a result,
        // which the owner's second pass searches again.
        const int slot = static_cast<int>(holder) - 1;
        if (slot < 0 || slot >= MaxProcesses || !processRunning(loadRelaxed(slotOf(slot).processId))) {
            expected = holder;
            if (compareExchangeAcquire(split.lock, expected, mine)) return;
        }
    }
}

}  // namespace

bool createSharedArea() {
    char name[64];
    areaName(name, sizeof name);
    // Each page is given at its first use: alone, the master uses a few of
    // them, and a search with children a few split points of each slot.
    sharedArea = static_cast<SharedControlArea*>(createSharedMemoryOnFirstUse(name, sizeof(SharedControlArea)));
    return sharedArea != nullptr;
}

bool openSharedArea() {
    char name[64];
    areaName(name, sizeof name);
    // Each page is mapped at its first use.
    sharedArea = static_cast<SharedControlArea*>(openSharedMemory(name, sizeof(SharedControlArea), false));
    return sharedArea != nullptr;
}

void releaseSharedArea() {
    if (sharedArea) releaseSharedMemory(sharedArea, sizeof(SharedControlArea));
    sharedArea = nullptr;
}

void sendSignal(int slot, uint32_t bits) { atomicOr(slotOf(slot).signals, bits); }

void lockSplitPoint(SplitPoint& split) {
    const uint32_t mine = static_cast<uint32_t>(ownSlot) + 1;
    uint32_t expected = 0;
    if (compareExchangeAcquire(split.lock, expected, mine)) return;
    const uint64_t waitStart = counterClockNs();
    ++parallelCounters.lockWaits;
    waitForLock(split, mine);
    parallelCounters.lockWaitNs += counterClockNs() - waitStart;
}

void unlockSplitPoint(SplitPoint& split) { std::atomic_ref<uint32_t>(split.lock).store(0, std::memory_order_release); }
