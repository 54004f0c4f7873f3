// The child work loop: idle wait on the master's busy word, joining in slot
// order, choosing a split point by its rating, joining and storing the result.
#include "parallel/child_work_loop.h"

#include <cstdlib>

#include "board/tables_build.h"
#include "eval/eval_cache.h"
#include "eval/pawns.h"
#include "parallel/counter_copies.h"
#include "parallel/hash_memory.h"
#include "parallel/parallel_counters.h"
#include "parallel/process_model.h"
#include "parallel/split_point.h"
#include "parallel/split_search.h"
#include "parallel/tablebase_sharing.h"
#include "platform/atomics.h"
#include "platform/child_process.h"
#include "platform/process.h"
#include "platform/scheduling.h"

namespace {

// The child asks the system whether its master still runs only now and then,
// so that a spin or a quick pass of the work loop makes no system call: every
// pause counts one, every pass of the loop Pass, and the parent is asked after
// Check of them (a few milliseconds of spinning at most). The system's
// parent-death signal usually ends the child first; this holds where it is
// missing.
constexpr uint32_t Pass = 64;
constexpr uint32_t Check = 1u << 16;
uint32_t sinceParentCheck = 0;
// Looking for dead lower slots reads the system's process table: rarer still.
constexpr uint32_t ChecksBetweenSlotScans = 16;
uint32_t parentChecks = 0;
// Lower slots whose process has died (killed from outside): they count as
// busy for the slot order, so that the children above them still join.
uint32_t deadSlots = 0;

void endWithoutMaster() {
    if (!parentIs(masterProcessId)) std::exit(0);
    if (takeBit(ownProcessSlot().signals, SignalExit)) std::exit(0);
}

// Counts units of waiting: now and then the parent is asked, and more rarely
// the lower slots are looked at.
void countWait(uint32_t units) {
    sinceParentCheck += units;
    if (sinceParentCheck < Check) return;
    sinceParentCheck = 0;
    endWithoutMaster();
    if (++parentChecks % ChecksBetweenSlotScans != 0) return;
    for (int slot = 1; slot < ownSlot; ++slot)
        if (!processRunning(loadRelaxed(slotOf(slot).processId))) deadSlots |= 1u << slot;
}

void spinOnce() {
    cpuPause();
    countWait(1);
}

void countStoppedJoin(uint64_t nodes, bool takenBack) {
    ++parallelCounters.stoppedJoins;
    parallelCounters.stoppedNodes += nodes;
    if (takenBack) parallelCounters.takenBackNodes += nodes;
}

bool slotBusy(int slot) { return (deadSlots >> slot & 1) != 0 || loadRelaxed(slotOf(slot).busy) != 0; }

bool masterBusy() { return loadAcquire(slotOf(0).busy) != 0; }

// The first entry after the owner's position that nobody has taken yet.
int firstFreeEntry(SplitPoint& split) {
    const int count = static_cast<int>(loadRelaxed(split.moveCount));
    int k = static_cast<int>(loadRelaxed(split.ownerIndex)) + 1;
    while (k < count && (loadRelaxed(split.entries[k].status) & EntryTaken)) ++k;
    return k;
}

bool stillJoinable(SplitPoint& split, int k) {
    return loadRelaxed(split.open) != 0 && loadRelaxed(split.bestValue) < loadRelaxed(split.beta) &&
           k < static_cast<int>(loadRelaxed(split.moveCount)) &&
           (loadRelaxed(split.entries[k].status) & EntryTaken) == 0 && masterBusy();
}

// Joins entry k (lock held), searches its move and stores the result.
void join(SplitPoint& split, int index, int k) {
    ProcessSlot& own = ownProcessSlot();
    SplitEntry& e = split.entries[k];
    storeRelaxed(e.status, static_cast<uint8_t>(e.status | EntryTaken));
    e.searcher = static_cast<uint8_t>(ownSlot);
    const SplitEntry entry = e;
    const int alpha = split.bestValue;
    const int beta = split.beta;
    const bool pvNode = split.pvNode != 0;
    // The node keeps its ply, so that mate scores and the ply limit mean what
    // they mean in the master.
    restoreSnapshot(split.snapshot, index);
    storeRelaxed(split.joined, split.joined | (1u << ownSlot));
    atomicExchange(own.busy, 1);
    const uint32_t generation = split.generation;
    unlockSplitPoint(split);
    ++parallelCounters.joins;
    const uint64_t startNodes = nodeCount;
    enterChildPhase(ChildPhase::Joined);

    int v;
    try {
        v = currentState->side == White ? searchSplitMove<White>(entry, pvNode, alpha, beta)
                                        : searchSplitMove<Black>(entry, pvNode, alpha, beta);
    } catch (const JoinAbandoned&) {
        parallelCounters.joinedNodes += nodeCount - startNodes;
        publishNodes();
        publishChildTablebaseHits();
        atomicExchange(own.busy, 0);
        enterChildPhase(ChildPhase::Spinning);
        // Read without the lock: a count, which a node prepared anew meanwhile may blur.
        countStoppedJoin(nodeCount - startNodes,
                         loadRelaxed(split.generation) == generation && loadRelaxed(e.searcher) != ownSlot);
        return;
    }

    parallelCounters.joinedNodes += nodeCount - startNodes;
    // Every node of the join counts before the master can see its result.
    publishNodes();
    enterChildPhase(ChildPhase::Spinning);
    // Before the result: a master that has it counts these probes too.
    publishChildTablebaseHits();
    lockSplitPoint(split);
    atomicExchange(own.busy, 0);
    if (takeBit(own.signals, SignalStop)) {
        countStoppedJoin(nodeCount - startNodes, split.generation == generation && e.searcher != ownSlot);
        unlockSplitPoint(split);
        return;
    }
    if (split.open) storeChildResult(split, k, v);
    unlockSplitPoint(split);
}

}  // namespace

int splitPointRating(int ownerIndex, int k, int depth, int hashMoveExtension, bool joinedByNobody) {
    return ((ownerIndex - k) * 16384) / k +
           1024 * (depth + 2 * hashMoveExtension + 128 * (8 + 2 * (depth >= 20) + (joinedByNobody ? 1 : 0)));
}

void childWorkLoop() {
    ProcessSlot& own = ownProcessSlot();
    // Messages first: a stop or cutoff that reaches the child between joins
    // has nothing left to end and is consumed; an exit ends the child.
    if (takeBit(own.signals, SignalStop)) return;
    takeBit(own.signals, SignalCutoff);
    if (takeBit(own.signals, SignalExit)) std::exit(0);

    // Idle master: sleep on its busy word (the master wakes the sleepers when it
    // starts a search); the time-out brings the parent check round again.
    if (!masterBusy()) {
        if (enterChildPhase(ChildPhase::Idle)) publishChildCounters();
        followMasterTablebases();
        // Idle: a sleep of up to a second per pass, so the parent is asked each time.
        endWithoutMaster();
        waitWhileEqual(&slotOf(0).busy, 0, 1000);
        return;
    }
    // The first search this child sees: the pages it will write are made
    // present and its own copy of the slider table is made now, not at its
    // launch, which an option change may undo at once.
    // The master splits only from depth 10, so this is done before there is work.
    static bool pagesPresent = false;
    if (!pagesPresent) [[unlikely]] {
        pagesPresent = true;
        commitPawnHash();
        commitEvalCache();
        commitHashViews();
        copySliderAttackTable();
    }
    enterChildPhase(ChildPhase::Spinning);
    // A pass that finds nothing comes round at once: the pause keeps such
    // passes from flooding the lines the master writes.
    cpuPause();
    countWait(Pass);
    // Children look for work in slot order: only while every lower slot is busy.
    while (masterBusy() && ownSlot > 1 && !slotBusy(ownSlot - 1)) spinOnce();
    for (int slot = 1; slot < ownSlot; ++slot)
        if (!slotBusy(slot)) return;

    ProcessSlot& master = slotOf(0);
    int bestIndex = -1, bestK = 0, bestRating = 0;
    const uint32_t open[2] = {loadRelaxed(master.openSplitPoints[0]), loadRelaxed(master.openSplitPoints[1])};
    for (int index = 1; index < JoinableSplitPoints; ++index) {
        if ((open[index / 32] & (1u << (index % 32))) == 0) continue;
        SplitPoint& split = master.splitPoints[index];
        if (!loadRelaxed(split.open) || loadRelaxed(split.lock) != 0 ||
            loadRelaxed(split.bestValue) >= loadRelaxed(split.beta))
            continue;
        const int k = firstFreeEntry(split);
        if (k >= static_cast<int>(loadRelaxed(split.moveCount)) - 1) continue;
        const int rating =
            splitPointRating(static_cast<int>(loadRelaxed(split.ownerIndex)), k, loadRelaxed(split.depth),
                             loadRelaxed(split.hashMoveExtension), loadRelaxed(split.joined) == 0);
        if (bestIndex < 0 || rating > bestRating) {
            bestIndex = index;
            bestK = k;
            bestRating = rating;
        }
    }
    if (bestIndex < 0) {
        while (masterBusy() && !takeBit(own.signals, SignalWake)) spinOnce();
        return;
    }
    SplitPoint& split = master.splitPoints[bestIndex];
    // The master's tables and their settings before the join: a change loads here, never under a lock.
    followMasterTablebases();
    if (!stillJoinable(split, bestK) || loadRelaxed(split.lock) != 0) return;
    lockSplitPoint(split);
    if (stillJoinable(split, bestK)) join(split, bestIndex, bestK);
    else unlockSplitPoint(split);
    // A stop that came while choosing or after the join was stored is spent:
    // left set, it would cut short the next join.
    takeBit(own.signals, SignalStop);
}
