// The shared control area "TOLM_SHARED_<master pid>": the header, one slot per
// process with its busy and signal words and its split points. Every process
// maps it at its own address, so it holds no pointers that another process
// follows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"
#include "parallel/parallel_counters.h"

constexpr int MaxProcesses = 16;
constexpr int SplitPointsPerSlot = 128;
// Children join only split points below this index (ply); the master opens none deeper.
constexpr int JoinableSplitPoints = 64;
constexpr int SplitEntryCapacity = 256;
constexpr int SnapshotKeys = 128;
constexpr int SnapshotKillerPlies = 16;

// Messages in a slot's signals word.
constexpr uint32_t SignalStop = 2;    // abandon the move being searched for a split point
constexpr uint32_t SignalCutoff = 4;  // one of your split points has a result >= beta
constexpr uint32_t SignalExit = 8;    // end the process
constexpr uint32_t SignalWake = 16;   // look for work again

// SplitEntry status bits.
constexpr uint8_t EntryTaken = 2;
constexpr uint8_t EntryDone = 4;

struct SplitEntry {
    int32_t score;  // from the split node's side
    uint16_t move;
    uint8_t reducedDepth;
    uint8_t fullDepth;
    uint8_t stage;
    uint8_t extension;
    uint8_t searcher;
    uint8_t status;
};

// The split node's position as a joining process needs it.
struct PositionSnapshot {
    PositionState record;
    Board board;
    uint64_t keys[SnapshotKeys];  // the newest keyCount + 1 keys of the key history
    Move killers[SnapshotKillerPlies][2];  // of the records after the node's
    uint32_t keyCount;
    uint32_t hashDate;
};

struct SplitPoint {
    uint32_t lock;  // 0 free, else the holder's slot + 1
    uint32_t open;
    uint32_t pvNode;
    uint32_t moveCount;
    uint32_t ownerIndex;
    SplitEntry entries[SplitEntryCapacity];
    int32_t depth;
    int32_t bestValue;
    int32_t beta;
    int32_t hashMoveExtension;
    uint32_t joined;  // bit per child slot
    uint32_t generation;  // counts the preparations: tells a child whether its node is still there
    uint32_t bestValueMove;
    // Owner-only: what the owner needs to return to the node after a remote cutoff.
    int32_t resumeKeyCount;
    uint8_t resumeContext[60];
    PositionSnapshot snapshot;
};

struct ProcessSlot {
    uint32_t busy;
    uint32_t signals;
    uint32_t openSplitPoints[4];
    SplitPoint splitPoints[SplitPointsPerSlot];
    // The slot's process id: a waiter that spins too long on a lock asks whether its holder still runs.
    int32_t processId;
    uint32_t padding;
    // The child's counters as it copied them when it last fell idle.
    ParallelCounters counters;
};

struct SharedControlArea {
    uint64_t nodeTotal;
    uint32_t sharedHashEntries;
    uint32_t sharedProcessCount;
    ProcessSlot slots[MaxProcesses];
    // The processors the master was allowed at its start, and whether the
    // processes are pinned (the children inherit the master's own pinning).
    int32_t allowedCount;
    int32_t pinProcesses;
    int32_t allowedList[256];
    // Counts the master's searches: tells a child's copied counters from older ones.
    uint64_t searchSerial;
};

static_assert(sizeof(SplitEntry) == 12);
static_assert(offsetof(SplitPoint, entries) == 20);
static_assert(offsetof(SplitPoint, depth) == 20 + 12 * SplitEntryCapacity);
static_assert(offsetof(SplitPoint, bestValueMove) == 3116);
static_assert(offsetof(SplitPoint, resumeKeyCount) == 3120);
static_assert(offsetof(SplitPoint, snapshot) == 3184);
static_assert(offsetof(PositionSnapshot, board) == sizeof(PositionState));
static_assert(sizeof(PositionSnapshot) == sizeof(PositionState) + sizeof(Board) + 8 * SnapshotKeys + 64 + 8);
static_assert(offsetof(ProcessSlot, splitPoints) == 24);
static_assert(offsetof(SharedControlArea, slots) == 16);
static_assert(sizeof(SplitPoint) % 8 == 0 && sizeof(ProcessSlot) % 8 == 0);

// This process's view of the area; nullptr until set up.
extern SharedControlArea* sharedArea;
// Own slot: 0 in the master, 1..15 in a child.
extern int ownSlot;

// The master creates (zero-filled) and a child opens the area of masterProcessId.
bool createSharedArea();
bool openSharedArea();
void releaseSharedArea();

inline ProcessSlot& slotOf(int slot) { return sharedArea->slots[slot]; }
inline ProcessSlot& ownProcessSlot() { return sharedArea->slots[ownSlot]; }

// Sends a message to a slot's process.
void sendSignal(int slot, uint32_t bits);

// The split point's spin lock. The fast path is one compare-exchange; a long
// wait checks now and then whether the holder still runs and takes the lock
// over from a process that has died holding it.
void lockSplitPoint(SplitPoint& split);
void unlockSplitPoint(SplitPoint& split);
