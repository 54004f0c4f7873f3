// What the parallel search does with its time: plain counters in each
// process's own memory, so the search writes nothing shared for them. A child
// copies its counters into its slot when it falls idle; the "counters" command
// gathers them in the master (parallel/counter_copies).
#pragma once

#include <chrono>
#include <cstdint>

struct ParallelCounters {
    // The master's.
    uint64_t searches;
    uint64_t splitsPrepared;
    uint64_t splitsOpened;
    uint64_t splitsJoined;  // opened and joined by at least one child before closing
    uint64_t takenBack;     // entries the owner's second pass took back from a child
    uint64_t remoteCutoffs;
    // Searches that ended while the full re-search of a root move that had
    // failed high in its null-window test was running: that move is played.
    uint64_t rootFailHighsUnfinished;
    uint64_t searchNs;     // wall time from the start of each search to its end
    uint64_t masterNodes;  // the master's own nodes of those searches
    // A child's.
    uint64_t joins;
    uint64_t stoppedJoins;     // joins abandoned or whose result was dropped
    uint64_t stoppedNodes;     // nodes spent on those
    uint64_t takenBackNodes;   // of those, nodes spent on moves the owner took back
    uint64_t joinedNs;         // wall time in joins
    uint64_t joinedNodes;      // nodes searched in joins
    uint64_t spinningNs;       // wall time while the master searches, without work
    uint64_t idleNs;           // wall time while the master is idle
    uint64_t busyCpuMs;        // processor time while the master searches
    // Every process's.
    uint64_t lockWaits;  // lock requests that did not get the lock at once
    uint64_t lockWaitNs;
    // The master's search number the copy belongs to.
    uint64_t serial;
};

// This process's counters.
extern ParallelCounters parallelCounters;

// The last root move whose fail-high re-search a search's end cut short.
struct RootFailHigh {
    uint16_t move;
    int16_t depth;    // in half-plies
    uint64_t search;  // the master's search number
};
extern RootFailHigh lastUnfinishedFailHigh;
// Set while the root's full re-search of a move that failed high runs.
extern RootFailHigh runningRootReSearch;

inline uint64_t counterClockNs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// A child's time, by what it does: the work loop moves it between the phases.
enum class ChildPhase { Idle, Spinning, Joined };
// True when the phase changed.
bool enterChildPhase(ChildPhase phase);
