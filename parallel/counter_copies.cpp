// The counters' copies in the shared area and the master's "counters" lines.
#include "parallel/counter_copies.h"

#include <algorithm>
#include <cinttypes>

#include "board/move_text.h"
#include "parallel/parallel_counters.h"
#include "parallel/shared_control_area.h"
#include "platform/atomics.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "platform/scheduling.h"

namespace {

// The copy is read by another process while the child may write the next one:
// word by word, so that no field is torn.
void copyCounters(const ParallelCounters& from, ParallelCounters& to) {
    const uint64_t* source = reinterpret_cast<const uint64_t*>(&from);
    uint64_t* target = reinterpret_cast<uint64_t*>(&to);
    // The source is this process's own, so plain reads do; only the stores into the shared copy
    // need to be atomic.
    for (size_t i = 0; i < sizeof(ParallelCounters) / 8; ++i) storeRelaxed(target[i], source[i]);
}

// The reading side of copyCounters: takes a private copy, so that the caller prints from values
// that no longer change. Each word is loaded whole, but a child publishing meanwhile can leave
// older and newer fields side by side.
ParallelCounters readCounters(ParallelCounters& from) {
    ParallelCounters to;
    uint64_t* source = reinterpret_cast<uint64_t*>(&from);
    uint64_t* target = reinterpret_cast<uint64_t*>(&to);
    for (size_t i = 0; i < sizeof(ParallelCounters) / 8; ++i) target[i] = loadRelaxed(source[i]);
    return to;
}

// Both loops move whole words only: a struct of 84 bytes would copy 10 words and drop its last 4
// bytes.
static_assert(sizeof(ParallelCounters) % 8 == 0);

}  // namespace

void publishChildCounters() {
    if (sharedArea == nullptr) return;
    // Marks which search the copy belongs to; writeParallelCounters waits for this value before it
    // reads the slot.
    parallelCounters.serial = loadRelaxed(sharedArea->searchSerial);
    copyCounters(parallelCounters, ownProcessSlot().counters);
}

void writeParallelCounters() {
    const ParallelCounters& m = parallelCounters;
    writeOutput("counters master searches %" PRIu64 " prepared %" PRIu64 " opened %" PRIu64 " joined %" PRIu64
                " takenback %" PRIu64 " remotecutoffs %" PRIu64 " failhighs %" PRIu64 " lockwaits %" PRIu64
                " lockwaitns %" PRIu64 " searchns %" PRIu64 " ownnodes %" PRIu64 "\n",
                m.searches, m.splitsPrepared, m.splitsOpened, m.splitsJoined, m.takenBack, m.remoteCutoffs,
                m.rootFailHighsUnfinished, m.lockWaits, m.lockWaitNs, m.searchNs, m.masterNodes);
    // A move of 0 means that there is no such fail high to report.
    if (lastUnfinishedFailHigh.move != 0) {
        char text[8];
        moveToText(lastUnfinishedFailHigh.move, text);
        writeOutput("counters failhigh move %s depth %d search %" PRIu64 "\n", text, lastUnfinishedFailHigh.depth / 2,
                    lastUnfinishedFailHigh.search);
    }
    if (sharedArea == nullptr) return;
    // The children copy theirs when they see the master idle: give them a moment.
    const uint64_t serial = loadRelaxed(sharedArea->searchSerial);
    // The count includes the master in slot 0: a count of 4 gives lines for slots 1 to 3, a count
    // of 1 gives none.
    const int count = std::min<int>(static_cast<int>(sharedArea->sharedProcessCount), MaxProcesses);
    for (int slot = 1; slot < count; ++slot) {
        // The limit starts afresh for each slot, so three children that stay late can hold the
        // command for about 600 ticks.
        const int64_t deadline = tickCount() + 200;
        // A dead child ends the wait early. Whatever ends it, the line is still written, and its
        // serial shows which search the numbers date from.
        while (loadRelaxed(slotOf(slot).counters.serial) != serial && tickCount() < deadline &&
               processRunning(loadRelaxed(slotOf(slot).processId)))
            sleepMilliseconds(1);
        const ParallelCounters c = readCounters(slotOf(slot).counters);
        // The tablebase hits are read straight from the shared area, not from the copy, so they
        // can be newer than the other fields.
        writeOutput("counters slot %d serial %" PRIu64 " joins %" PRIu64 " stopped %" PRIu64 " stoppednodes %" PRIu64
                    " takenbacknodes %" PRIu64 " joinedns %" PRIu64 " joinednodes %" PRIu64 " spinningns %" PRIu64
                    " idlens %" PRIu64 " busycpums %" PRIu64 " lockwaits %" PRIu64 " lockwaitns %" PRIu64
                    " tbhits %" PRIu64 "\n",
                    slot, c.serial, c.joins, c.stoppedJoins, c.stoppedNodes, c.takenBackNodes, c.joinedNs,
                    c.joinedNodes, c.spinningNs, c.idleNs, c.busyCpuMs, c.lockWaits, c.lockWaitNs,
                    loadRelaxed(sharedArea->tablebases.hits[slot]));
    }
}
