// The processes of the engine: the master's set-up, its children (launch,
// restart, end), the master's busy word and the node total of all processes.
#pragma once

#include <cstdint>

#include "board/position.h"

// The processors this engine may run on, counted by the master at its start.
extern int processorCount;
// The most processes the Threads option offers: min(allowed processors, 16).
int maxProcessCount();

// Role-specific set-up before the tables are built: in the master the shared
// control area is created and the master pinned; in a child (slot from its
// command line) the process ends with its master, runs at idle priority, is
// placed on its processor and opens the area. A child that cannot set up ends.
void setUpMaster();
void setUpChild(int slot);

// Starts the child of one slot; "Error N" and an empty slot when that fails.
void launchChild(int slot);
// Launches slots 1 .. processCount - 1.
void launchChildren();
// The process part of a restart: the master's split points closed, the
// children ended and reaped, the area reset, the new counts in its header,
// the master's affinity set.
void restartProcesses();
// Ends every child at once ("quit", end of input, any exit of the master).
void endChildren();
// While the master is idle: every slot whose child has ended since its launch
// gets a new child, with an "info string" line; with alsoFailedLaunches, so
// does every slot whose launch failed. Run before each search, and by a
// Threads value equal to the current count.
void replaceEndedChildren(bool alsoFailedLaunches);

// True while children run and the master may split (bench turns it off).
extern bool splittingEnabled;

// The master's busy word, from the start of a search to its end. Setting it
// wakes the idle children; the end closes every split point of the master.
void beginParallelSearch();
void endParallelSearch();

// Own nodeCount when last added to the slot's count.
extern uint64_t lastSharedNodes;
// The new nodes into the own slot's count, then the message check.
void flushNodes();
// The new nodes into the own slot's count alone (a child's join ends).
void publishNodes();
// At the entry of the null-window and exclusion searches in every process:
// every 16 nodes the new ones go to the own slot's count and messages are checked.
inline void addNodes() {
    if (nodeCount - lastSharedNodes >= 16) [[unlikely]]
        flushNodes();
}
// All processes' nodes of the running search, for the reports and the node
// limit: the master's own count and what each child's slot count has grown
// by since the search began.
uint64_t searchNodeTotal();
