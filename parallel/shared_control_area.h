// The shared control area "TOLM_SHARED_<master pid>": the header, one slot per
// process with its busy and signal words and its split points. Every process
// maps it at its own address, so it holds no pointers that another process
// follows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/castling.h"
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
    CastlingSquares castling;  // of the master's game: a child's make-move and move tests need its rooks
};

// The size of a cache line: a word that one process writes often gets a line
// of its own, so that writing it does not take the line away from processes
// reading their words beside it.
constexpr size_t CacheLine = 64;

struct SplitPoint {
    // Taken by every process that joins or stores: apart from the fields that
    // children read without it while choosing where to join.
    alignas(CacheLine) uint32_t lock;  // 0 free, else the holder's slot + 1
    alignas(CacheLine) uint32_t open;
    uint32_t pvNode;
    uint32_t moveCount;
    uint32_t ownerIndex;
    int32_t depth;
    int32_t bestValue;
    int32_t beta;
    int32_t hashMoveExtension;
    uint32_t joined;      // bit per child slot
    uint32_t generation;  // counts the preparations: tells a child whether its node is still there
    uint32_t bestValueMove;
    // Owner-only: what the owner needs to return to the node after a remote cutoff.
    int32_t resumeKeyCount;
    uint8_t resumeContext[60];
    SplitEntry entries[SplitEntryCapacity];
    PositionSnapshot snapshot;
};

struct ProcessSlot {
    alignas(CacheLine) uint32_t busy;     // written by the slot's process, read by the others
    alignas(CacheLine) uint32_t signals;  // written by the others, read by the slot's process every 16 nodes
    alignas(CacheLine) uint32_t openSplitPoints[4];
    // The slot's process id: a waiter that spins too long on a lock asks whether its holder still runs.
    int32_t processId;
    // Every node the slot's process has searched, written by it alone every 16
    // nodes: on a line of its own, so that no process waits on another's count.
    alignas(CacheLine) uint64_t nodes;
    SplitPoint splitPoints[SplitPointsPerSlot];
    // The child's counters as it copied them when it last fell idle.
    alignas(CacheLine) ParallelCounters counters;
};

// The master's tablebase settings for its children, and their probe counts.
// The master writes the settings only with generation odd and makes it even
// again when done; a child copies them when the even generation differs from
// its own and keeps the copy only if the generation is still the same after.
constexpr int TablebasePathCapacity = 4096;
struct TablebaseControl {
    alignas(CacheLine) uint32_t generation;
    int32_t probeDepth;  // SyzygyProbeDepth in plies
    int32_t probeLimit;
    int32_t rule50;
    char path[TablebasePathCapacity];
    // Each child's probes since it started, added after each join.
    alignas(CacheLine) uint64_t hits[MaxProcesses];
};

struct SharedControlArea {
    alignas(CacheLine) uint32_t sharedHashEntries;
    uint32_t sharedProcessCount;
    // Counts the master's searches: tells a child's copied counters from older ones.
    uint64_t searchSerial;
    ProcessSlot slots[MaxProcesses];
    // The processors the master was allowed at its start, and whether the
    // processes are pinned (the children inherit the master's own pinning).
    int32_t allowedCount;
    int32_t pinProcesses;
    int32_t allowedList[256];
    TablebaseControl tablebases;
};

static_assert(sizeof(SplitEntry) == 12);
static_assert(offsetof(PositionSnapshot, board) == sizeof(PositionState));
static_assert(sizeof(PositionSnapshot) == sizeof(PositionState) + sizeof(Board) + 8 * SnapshotKeys + 64 + 8 + 8);
// The often-written words each on a line of their own.
static_assert(offsetof(SplitPoint, lock) == 0 && offsetof(SplitPoint, open) == CacheLine);
static_assert(offsetof(SplitPoint, bestValueMove) < 2 * CacheLine, "the words children read share one line");
static_assert(offsetof(ProcessSlot, signals) == CacheLine && offsetof(ProcessSlot, openSplitPoints) == 2 * CacheLine);
static_assert(offsetof(ProcessSlot, nodes) == 3 * CacheLine && offsetof(ProcessSlot, splitPoints) == 4 * CacheLine);
static_assert(offsetof(SharedControlArea, slots) == CacheLine);
static_assert(sizeof(SplitPoint) % CacheLine == 0 && sizeof(ProcessSlot) % CacheLine == 0);

// This process's view of the area; nullptr until set up.
extern SharedControlArea* sharedArea;
// Own slot: 0 in the master, 1..15 in a child.
extern int ownSlot;

// The master creates (zero-filled, its pages given at first use) and a child
// opens (each page mapped at its first use) the area of masterProcessId.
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
