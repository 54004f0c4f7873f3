// The master and its children: set-up, processor placement, launch, restart,
// end, and the shared node total.
#include "parallel/process_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "parallel/hash_memory.h"
#include "parallel/parallel_counters.h"
#include "parallel/shared_control_area.h"
#include "parallel/split_point.h"
#include "platform/atomics.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/memory_commit.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/scheduling.h"
#include "platform/shared_memory.h"
#include "search/search_control.h"

int processorCount = 1;
bool splittingEnabled = false;
uint64_t lastSharedNodes = 0;

namespace {

// This process's nodes since its start, as its slot shows them; kept here, so
// that a reset of nodeCount never makes the slot's count go back.
uint64_t publishedNodes = 0;
// In the master: each slot's count when the running search began.
uint64_t slotNodesAtStart[MaxProcesses];
// The running search's start on the counters' clock, 0 between searches.
uint64_t searchStartNs = 0;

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

// Whether the processor set was narrowed for this engine at its start.
bool setNarrowed = false;

// Pinning pays only where no other engine can have been placed the same way:
// where this engine's set was narrowed to exactly one processor per process,
// as a match manager's per-engine affinity gives. Two engines under one wider
// set (one taskset over a whole match) would each pin their processes to the
// same processors of it and leave the rest idle; there the system places them.
// The master then runs on the first processor of the set while children run;
// else anywhere in it. The children read the decision from the area.
void placeMaster() {
    const bool pin = setNarrowed && options.processCount > 1 && options.processCount == allowedCount;
    sharedArea->pinProcesses = pin ? 1 : 0;
    if (pin) pinToProcessor(allowed[0]);
    else allowProcessors(allowed, allowedCount);
}

int launchedChildren() {
    int n = 0;
    for (int slot = 1; slot < MaxProcesses; ++slot) n += children[slot] != NoProcess;
    return n;
}

// From launchChildren until endChildren: the slots 1 .. processCount - 1 are
// meant to hold children.
bool childrenStarted = false;

// Set when the first child is launched. Until then the master alone has
// written only its own words, never a split point.
bool areaShared = false;

// A slot whose child has gone: the child reaped and what it may have left in
// the area cleared. Only while the master is idle, so no split point is open;
// a lock the dead child still holds would make its successor in the slot look
// like the holder to the lock's long wait.
void clearSlotOfEndedChild(int slot) {
    endChildProcess(children[slot]);
    children[slot] = NoProcess;
    ProcessSlot& area = slotOf(slot);
    atomicExchange(area.busy, 0);
    atomicExchange(area.signals, 0);
    storeRelease(area.processId, 0);
    storeRelaxed(area.nodes, uint64_t(0));
    for (SplitPoint& split : ownProcessSlot().splitPoints) {
        uint32_t held = static_cast<uint32_t>(slot) + 1;
        compareExchangeAcquire(split.lock, held, 0u);
    }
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
    setNarrowed = processorSetNarrowed();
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
    if (options.processCount > 1 && !areaShared) {
        // The area's pages come at their first use: a search writes a few split
        // points of each slot, and making all 12 MB present took most of the
        // first "isready" with children. What it could come to must fit.
        if (!memoryAvailable(sizeof(SharedControlArea))) {
            writeOutput("info string no memory for the helper processes: searching alone\n");
            splittingEnabled = false;
            return;
        }
        areaShared = true;
    }
    childrenStarted = true;
    for (int slot = 1; slot < options.processCount && slot < MaxProcesses; ++slot) launchChild(slot);
    splittingEnabled = launchedChildren() > 0;
}

void replaceEndedChildren(bool alsoFailedLaunches) {
    if (!childrenStarted || sharedArea == nullptr || isChildProcess) return;
    for (int slot = 1; slot < options.processCount && slot < MaxProcesses; ++slot) {
        const bool launched = children[slot] != NoProcess;
        if (launched ? processRunning(static_cast<int>(children[slot])) : !alsoFailedLaunches) continue;
        if (launched) writeOutput("info string helper process %d had ended, starting it again\n", slot);
        clearSlotOfEndedChild(slot);
        launchChild(slot);
    }
    splittingEnabled = launchedChildren() > 0;
}

void endChildren() {
    if (sharedArea == nullptr || isChildProcess) return;
    for (int slot = 1; slot < MaxProcesses; ++slot)
        if (children[slot] != NoProcess) sendSignal(slot, SignalExit);
    // All told before any is waited for: a child at idle priority on a busy
    // machine may take a while to be scheduled and die.
    for (int slot = 1; slot < MaxProcesses; ++slot) killChildProcess(children[slot]);
    for (int slot = 1; slot < MaxProcesses; ++slot) {
        endChildProcess(children[slot]);
        children[slot] = NoProcess;
    }
    splittingEnabled = false;
    childrenStarted = false;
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

    // An area no child has used is left untouched beyond the master's own words.
    for (ProcessSlot& slot : sharedArea->slots) {
        if (!areaShared && &slot != &sharedArea->slots[0]) break;
        slot.busy = 0;
        slot.signals = 0;
        std::memset(slot.openSplitPoints, 0, sizeof slot.openSplitPoints);
        if (areaShared)
            for (SplitPoint& split : slot.splitPoints) {
                split.lock = 0;
                split.open = 0;
            }
        slot.processId = 0;
        slot.nodes = 0;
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
    searchStartNs = counterClockNs();
    if (sharedArea == nullptr) return;
    storeRelaxed(sharedArea->searchSerial, parallelCounters.searches);
    // Without children to help (bench) the children stay asleep.
    if (!splittingEnabled) return;
    // A child killed from outside or crashed since the last search is replaced:
    // the engine searches with the processes the Threads option asked for.
    replaceEndedChildren(false);
    // After the replacements, whose new children count from 0 again, and
    // before any child is woken.
    ProcessSlot* const slots = sharedArea->slots;
    for (int slot = 1; slot < MaxProcesses; ++slot) slotNodesAtStart[slot] = loadRelaxed(slots[slot].nodes);
    atomicExchange(ownProcessSlot().busy, 1);
    wakeWaiters(&ownProcessSlot().busy);
}

void endParallelSearch() {
    if (searchStartNs != 0) {
        parallelCounters.searchNs += counterClockNs() - searchStartNs;
        parallelCounters.masterNodes += nodeCount;
        searchStartNs = 0;
    }
    if (sharedArea == nullptr) return;
    closeSplitPointsFrom(0);
    atomicExchange(ownProcessSlot().busy, 0);
}

void publishNodes() {
    if (sharedArea == nullptr) return;
    // A count reset since the last report (a new search) has no new nodes to add.
    if (nodeCount >= lastSharedNodes) publishedNodes += nodeCount - lastSharedNodes;
    lastSharedNodes = nodeCount;
    // Only this process writes the word: a plain store, no locked addition.
    storeRelaxed(ownProcessSlot().nodes, publishedNodes);
}

void flushNodes() {
    if (sharedArea == nullptr) {
        lastSharedNodes = nodeCount;
        return;
    }
    publishNodes();
    checkMessages();
}

uint64_t searchNodeTotal() {
    if (!splittingEnabled || sharedArea == nullptr) return nodeCount;
    uint64_t total = nodeCount;
    for (int slot = 1; slot < MaxProcesses; ++slot) {
        const uint64_t now = loadRelaxed(slotOf(slot).nodes);
        // Below the start only if the slot's process was replaced meanwhile.
        if (now > slotNodesAtStart[slot]) total += now - slotNodesAtStart[slot];
    }
    return total;
}
