// Split points: the owner's preparation, snapshot, closing, and the message
// check every process runs every 16 nodes.
#pragma once

#include <cstdint>

#include "parallel/process_model.h"
#include "parallel/shared_control_area.h"
#include "platform/process.h"

// Thrown by the message check in the master: a child's result reached beta at
// split point index, so the owner goes back to that node (every deeper node is
// abandoned). Caught by the split node's own runSplit.
struct RemoteCutoff {
    int index;
};
// Thrown by the message check in a child told to stop: the joined move is
// abandoned; caught by the child work loop.
struct JoinAbandoned {};

// The conditions for splitting a node: deep enough, children running, the
// master. Split points deeper than children join would only cost time.
inline bool splitAllowed(int ply, int depth) {
    return depth >= 10 && splittingEnabled && !isChildProcess && ply > 0 && ply < JoinableSplitPoints;
}

// Sets up split point number ply of the own slot, closed: no moves yet.
SplitPoint& prepareSplit(int ply, int depth, int alpha, int beta, bool pvNode, int hashMoveExtension);
// Appends a move while the split point is closed.
void addSplitMove(SplitPoint& split, Move move, int reducedDepth, int fullDepth, int extension, int stage);

// The node's record without its move list: a joining child searches one given
// move and never reads the node's list, and the owner keeps its own.
void copyNodeRecord(PositionState& to, const PositionState& from);

void saveSnapshot(PositionSnapshot& snapshot);
// A joining child: the snapshot's node becomes record ply of the own stack.
void restoreSnapshot(const PositionSnapshot& snapshot, int ply);

// Tells the children still working on it to stop and marks it closed.
void closeSplitPoint(SplitPoint& split, int index, bool lockHeld);
// Every open split point of the own slot with an index at or above first.
void closeSplitPointsFrom(int first);

// Called every 16 nodes (addNodes): stop, cutoff and exit messages.
void checkMessages();

// A child's result for entry k, under the lock: the first stored result
// stands; a new best at or above beta tells the owner (slot 0) to come back.
void storeChildResult(SplitPoint& split, int k, int value);

inline SplitPoint& ownSplitPoint(int index) { return ownProcessSlot().splitPoints[index]; }
