// The split point's preparation, snapshot and closing, the stored results and
// the message check.
#include "parallel/split_point.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "parallel/process_model.h"
#include "platform/atomics.h"
#include "platform/process.h"
#include "search/hash_table.h"

// Builds and tears down the shared record through which an owner hands a node's remaining moves to
// child processes. The owner calls prepareSplit, then addSplitMove per move; runSplit takes the
// snapshot and opens the point, and closing it stops children still at work. A child rebuilds the
// node with restoreSnapshot and reports through storeChildResult, which signals slot 0 when beta
// is reached. checkMessages turns pending signals into exceptions that unwind the search. Entries
// and results of an open point change only under its lock.
SplitPoint& prepareSplit(int ply, int depth, int alpha, int beta, bool pvNode, int hashMoveExtension) {
    SplitPoint& split = ownSplitPoint(ply);
    // Children read these words without the lock (open first), so they are
    // written atomically even while the split point is closed.
    storeRelaxed(split.open, 0u);
    storeRelaxed(split.bestValueMove, 0u);
    storeRelaxed(split.ownerIndex, 0u);
    storeRelaxed(split.moveCount, 0u);
    storeRelaxed(split.joined, 0u);
    storeRelaxed(split.pvNode, pvNode ? 1u : 0u);
    // In a null window the start is beta - 1, so whatever beats it is a cutoff: with beta 50 it
    // starts at 49, and a result of 50 replaces it while 49 does not.
    storeRelaxed(split.bestValue, pvNode ? alpha : beta - 1);
    storeRelaxed(split.beta, beta);
    storeRelaxed(split.depth, depth);
    storeRelaxed(split.hashMoveExtension, pvNode ? 0 : hashMoveExtension);
    storeRelaxed(split.generation, split.generation + 1);
    ++parallelCounters.splitsPrepared;
    return split;
}

void addSplitMove(SplitPoint& split, Move move, int reducedDepth, int fullDepth, int extension, int stage) {
    const uint32_t n = split.moveCount;
    // A position has at most 218 legal moves: the entries (one kept for move 0) never run out.
    if (n >= SplitEntryCapacity - 1) return;
    // Entries keep the order of the calls, which is the order in which runSplit walks them.
    SplitEntry& e = split.entries[n];
    storeRelaxed(e.status, uint8_t(0));
    e.score = 0;
    e.move = move;
    e.reducedDepth = static_cast<uint8_t>(reducedDepth);
    e.fullDepth = static_cast<uint8_t>(fullDepth);
    e.extension = static_cast<uint8_t>(extension);
    e.stage = static_cast<uint8_t>(stage);
    e.searcher = 0;
    storeRelaxed(split.moveCount, n + 1);
}

void copyNodeRecord(PositionState& to, const PositionState& from) {
    static_assert(offsetof(PositionState, moveList) + sizeof(PositionState::moveList) == sizeof(PositionState),
                  "the move list ends the record");
    std::memcpy(static_cast<void*>(&to), &from, offsetof(PositionState, moveList));
}

void saveSnapshot(PositionSnapshot& snapshot) {
    const int n = std::clamp(keyHistoryCount, 0, SnapshotKeys - 1);
    // The current position's key sits at index keyHistoryCount, hence n + 1 keys: a count of 5
    // copies indices 0 to 5. A longer history loses its oldest keys.
    std::memcpy(snapshot.keys, keyHistory + (keyHistoryCount - n), sizeof(uint64_t) * (n + 1));
    snapshot.keyCount = static_cast<uint32_t>(n);
    copyNodeRecord(snapshot.record, *currentState);
    snapshot.board = board;
    const int ply = static_cast<int>(currentState - stateStack);
    for (int i = 0; i < SnapshotKillerPlies; ++i) {
        // Near the end of the stack the last record is read repeatedly instead of running past it.
        const int r = std::min(ply + 1 + i, StateStackSize - 1);
        snapshot.killers[i][0] = stateStack[r].killers[0];
        snapshot.killers[i][1] = stateStack[r].killers[1];
    }
    snapshot.hashDate = hashDate;
    snapshot.castling = castlingSquares;
}

void restoreSnapshot(const PositionSnapshot& snapshot, int ply) {
    copyNodeRecord(stateStack[ply], snapshot.record);
    currentState = &stateStack[ply];
    board = snapshot.board;
    if (!(snapshot.castling == castlingSquares)) setCastlingSquares(snapshot.castling);
    const int n = std::min<int>(snapshot.keyCount, SnapshotKeys - 1);
    // The keys land at index 0, so a child's count may be smaller than the owner's; the owner
    // therefore resumes from resumeKeyCount, not from the snapshot.
    std::memcpy(keyHistory, snapshot.keys, sizeof(uint64_t) * (n + 1));
    keyHistoryCount = n;
    // The master's date, also when it is lower: the master re-dates the tables
    // when the date grows too large, and a child keeping its older, larger
    // date would make its stores look newer than all the master's.
    hashDate = static_cast<uint16_t>(snapshot.hashDate);
    for (int i = 0; i < SnapshotKillerPlies && ply + 1 + i < StateStackSize; ++i) {
        stateStack[ply + 1 + i].killers[0] = snapshot.killers[i][0];
        stateStack[ply + 1 + i].killers[1] = snapshot.killers[i][1];
    }
}

// With lockHeld the lock is still held on return and the caller releases it. Closing a closed
// point sends no signals and counts nothing.
void closeSplitPoint(SplitPoint& split, int index, bool lockHeld) {
    if (!lockHeld) lockSplitPoint(split);
    if (split.open) {
        if (split.joined != 0) ++parallelCounters.splitsJoined;
        const uint32_t count = split.moveCount;
        for (uint32_t i = 0; i < count; ++i) {
            const SplitEntry& e = split.entries[i];
            // Only entries taken, unfinished and held by another process get a stop; the owner's
            // own entry is skipped.
            if ((e.status & (EntryTaken | EntryDone)) == EntryTaken && e.searcher != ownSlot)
                sendSignal(e.searcher, SignalStop);
        }
        storeRelaxed(split.open, 0u);
    }
    atomicAnd(ownProcessSlot().openSplitPoints[index / 32], ~(1u << (index % 32)));
    if (!lockHeld) unlockSplitPoint(split);
}

void closeSplitPointsFrom(int first) {
    if (sharedArea == nullptr) return;
    ProcessSlot& own = ownProcessSlot();
    for (int word = first / 32; word < SplitPointsPerSlot / 32; ++word) {
        // A private copy of the word, since closeSplitPoint clears bits in the shared one during
        // the loop.
        uint32_t bits = loadRelaxed(own.openSplitPoints[word]);
        while (bits != 0) {
            const int index = 32 * word + __builtin_ctz(bits);
            bits &= bits - 1;
            // The first word may hold lower indices: with first 35, bits 0 to 2 of word 1 (32 to
            // 34) stay open.
            if (index >= first) closeSplitPoint(own.splitPoints[index], index, false);
        }
    }
}

void storeChildResult(SplitPoint& split, int k, int value) {
    SplitEntry& e = split.entries[k];
    // The owner may have taken the entry back and finished it first.
    if (e.status & EntryDone) return;
    e.score = value;
    storeRelaxed(e.status, static_cast<uint8_t>(e.status | EntryDone));
    if (value > split.bestValue) {
        storeRelaxed(split.bestValue, value);
        storeRelaxed(split.bestValueMove, static_cast<uint32_t>(e.move));
        // Sent after the value and move are stored, because checkMessages looks for them on
        // receiving it.
        if (value >= split.beta) sendSignal(0, SignalCutoff);
    }
}

void checkMessages() {
    // No area, no messages. A program that never makes the area (the search
    // tests) leaves the pointer a constant null; GCC 12's link-time
    // optimisation sees that and, without this test, warns that the loads
    // below overflow a region of size 0, in code that no run reaches.
    if (sharedArea == nullptr) return;
    ProcessSlot& own = ownProcessSlot();
    if (loadRelaxed(own.signals) == 0) return;
    if (isChildProcess && takeBit(own.signals, SignalStop)) throw JoinAbandoned{};
    if (takeBit(own.signals, SignalCutoff)) {
        const uint32_t bits[2] = {loadRelaxed(own.openSplitPoints[0]), loadRelaxed(own.openSplitPoints[1])};
        for (int index = 0; index < JoinableSplitPoints; ++index) {
            if ((bits[index / 32] & (1u << (index % 32))) == 0) continue;
            SplitPoint& split = own.splitPoints[index];
            if (loadRelaxed(split.bestValueMove) == 0 || loadRelaxed(split.bestValue) < loadRelaxed(split.beta)) continue;
            lockSplitPoint(split);
            const bool cutoff = split.open && split.bestValueMove != 0 && split.bestValue >= split.beta;
            unlockSplitPoint(split);
            if (cutoff) throw RemoteCutoff{index};
        }
    }
    if (takeBit(own.signals, SignalExit)) std::exit(0);
}
