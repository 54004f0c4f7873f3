// The master and its children: set-up, processor placement, launch, restart,
// end, and the shared node total.
#include "parallel/process_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/engine_state.h"
#include "parallel/hash_memory.h"
#include "parallel/parallel_counters.h"
#include "parallel/shared_control_area.h"
#include "parallel/split_point.h"
#include "platform/atomics.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/scheduling.h"
#include "platform/shared_memory.h"

bool splittingEnabled = false;
uint64_t lastSharedNodes = 0;

namespace {

ProcessHandle children[MaxProcesses];
int allowed[MaxProcessors];
int allowedCount = 1;

// The processor of a slot: spread over the allowed set the way the slot
// formula does (every second processor first on an even count).
int processorOfSlot(int slot, const int* list, int count) {
    int p = count % 2 == 1 ? slot : 2 * slot;
    if (p >= count) p = (p + 1) % count;
    return list[std::min(p, count - 1)];
}

// The master runs on the first allowed processor while children run, else anywhere allowed.
void placeMaster() {
    if (sharedArea->pinProcesses && options.processCount > 1) pinToProcessor(allowed[0]);
    else allowProcessors(allowed, allowedCount);
}

int launchedChildren() {
    int n = 0;
    for (int slot = 1; slot < MaxProcesses; ++slot) n += children[slot] != NoProcess;
    return n;
}

}  // namespace

int maxProcessCount() { return std::min(processorCount, MaxProcesses); }

void setUpMaster() {
    ownSlot = 0;
    allowedCount = allowedProcessors(allowed, MaxProcessors);
    if (!createSharedArea()) fatalError("shared control area");
    SharedControlArea& area = *sharedArea;
    area.sharedHashEntries = static_cast<uint32_t>(options.hashEntries);
    area.sharedProcessCount = static_cast<uint32_t>(options.processCount);
    area.slots[0].processId = ownProcessId();
    // Pinning pays only where no other engine is placed the same way: when
    // this engine was given its own set of processors.
    area.pinProcesses = processorSetNarrowed() ? 1 : 0;
    area.allowedCount = std::min(allowedCount, 256);
    std::memcpy(area.allowedList, allowed, sizeof(int) * area.allowedCount);
    placeMaster();
    std::atexit(endChildren);
}

void setUpChild(int slot) {
    endWithParent(masterProcessId);
    setIdlePriority();
    if (slot < 1 || slot >= MaxProcesses || !openSharedArea()) std::exit(0);
    ownSlot = slot;
    storeRelease(ownProcessSlot().processId, ownProcessId());
    const SharedControlArea& area = *sharedArea;
    const int count = std::clamp<int>(area.allowedCount, 1, 256);
    if (area.pinProcesses) pinToProcessor(processorOfSlot(slot, area.allowedList, count));
    else allowProcessors(area.allowedList, count);
    options.hashEntries = entriesFromHeader(area.sharedHashEntries);
    options.processCount = static_cast<int>(area.sharedProcessCount);
}

void launchChild(int slot) {
    char pid[16], number[8];
    std::snprintf(pid, sizeof pid, "%d", masterProcessId);
    std::snprintf(number, sizeof number, "%d", slot);
    const char* arguments[] = {"child", pid, number};
    int error = 0;
    children[slot] = startChildProcess(arguments, 3, &error);
    if (children[slot] == NoProcess) {
        writeOutput("Error %d\n", error);
        return;
    }
    storeRelease(slotOf(slot).processId, static_cast<int32_t>(children[slot]));
}

void launchChildren() {
    // The size obtained, which a fallback may have made smaller than the one asked.
    sharedArea->sharedHashEntries = static_cast<uint32_t>(options.hashEntries);
    for (int slot = 1; slot < options.processCount && slot < MaxProcesses; ++slot) launchChild(slot);
    splittingEnabled = launchedChildren() > 0;
}

void endChildren() {
    if (sharedArea == nullptr || isChildProcess) return;
    for (int slot = 1; slot < MaxProcesses; ++slot)
        if (children[slot] != NoProcess) sendSignal(slot, SignalExit);
    for (int slot = 1; slot < MaxProcesses; ++slot) {
        endChildProcess(children[slot]);
        children[slot] = NoProcess;
    }
    splittingEnabled = false;
}

void restartProcesses() {
    closeSplitPointsFrom(0);
    atomicExchange(ownProcessSlot().busy, 0);
    // Children leave their moves within a few nodes once told to stop; one that
    // has died, or does not manage within the bound, is ended all the same:
    // the area is reset below after every child is gone.
    const int64_t deadline = tickCount() + 500;
    for (int slot = 1; slot < MaxProcesses; ++slot) {
        if (children[slot] == NoProcess) continue;
        while (loadAcquire(slotOf(slot).busy) != 0 && processRunning(static_cast<int>(children[slot])) &&
               tickCount() < deadline)
            sleepMilliseconds(1);
    }
    endChildren();

    for (ProcessSlot& slot : sharedArea->slots) {
        slot.busy = 0;
        slot.signals = 0;
        std::memset(slot.openSplitPoints, 0, sizeof slot.openSplitPoints);
        for (SplitPoint& split : slot.splitPoints) {
            split.lock = 0;
            split.open = 0;
        }
        slot.processId = 0;
    }
    sharedArea->slots[0].processId = ownProcessId();
    sharedArea->sharedHashEntries = static_cast<uint32_t>(options.hashEntries);
    if (options.requestedProcessCount != 0) options.processCount = std::min(options.requestedProcessCount, maxProcessCount());
    sharedArea->sharedProcessCount = static_cast<uint32_t>(options.processCount);
    placeMaster();
}

void beginParallelSearch() {
    lastSharedNodes = 0;
    ++parallelCounters.searches;
    if (sharedArea == nullptr) return;
    storeRelaxed(sharedArea->searchSerial, parallelCounters.searches);
    storeRelaxed(sharedArea->nodeTotal, uint64_t(0));
    // Without children to help (bench) the children stay asleep.
    if (!splittingEnabled) return;
    atomicExchange(ownProcessSlot().busy, 1);
    wakeWaiters(&ownProcessSlot().busy);
}

void endParallelSearch() {
    if (sharedArea == nullptr) return;
    closeSplitPointsFrom(0);
    atomicExchange(ownProcessSlot().busy, 0);
}

void flushNodes() {
    if (sharedArea == nullptr || nodeCount < lastSharedNodes) {  // no area, or the count was reset
        lastSharedNodes = nodeCount;
        return;
    }
    atomicAdd(sharedArea->nodeTotal, nodeCount - lastSharedNodes);
    lastSharedNodes = nodeCount;
    checkMessages();
}

uint64_t searchNodeTotal() {
    if (!splittingEnabled || sharedArea == nullptr) return nodeCount;
    return loadRelaxed(sharedArea->nodeTotal) + (nodeCount - lastSharedNodes);
}
