// The owner's side of a split point: activation, the two passes over the
// entries, the cutoff (own or remote) and the result.
#include "parallel/split_search.h"

#include <algorithm>

#include "board/make_move.h"
#include "parallel/process_model.h"
#include "parallel/split_point.h"
#include "platform/atomics.h"
#include "search/hash_table.h"
#include "search/node_rules.h"
#include "search/search.h"

template <int Us>
int searchSplitMove(const SplitEntry& entry, bool pvNode, int alpha, int beta) {
    constexpr int Them = Us ^ 1;
    const Move move = entry.move;
    const int d = entry.reducedDepth, f = entry.fullDepth;
    const uint32_t flags = extensionFlags(entry.extension) | ProbeHash | CheckDraws | Evaluate;
    makeMove<Us>(move);
    int v;
    if (!pvNode) {
        v = -scoutSearch<Them>(1 - beta, d, flags);
        if (v >= beta && d < f) v = -scoutSearch<Them>(1 - beta, f, flags | NoNullMove);
    } else {
        v = -scoutSearch<Them>(-alpha, d, flags);
        if (v > alpha) v = -pvSearch<Them>(-beta, -alpha, f, extensionFlags(entry.extension));
    }
    unmakeMove<Us>(move);
    return v;
}

namespace {

// A wake that is still pending says all there is to say: the plain look
// leaves the child's line alone instead of writing it at every entry. (Only
// for the wake: a stop or cutoff merged into one that is being consumed for
// another move would be lost.)
void wakeOtherSlots() {
    const int count = std::min<int>(static_cast<int>(sharedArea->sharedProcessCount), MaxProcesses);
    for (int slot = 1; slot < count; ++slot)
        if ((loadRelaxed(slotOf(slot).signals) & SignalWake) == 0) sendSignal(slot, SignalWake);
}

}  // namespace

template <int Us>
SplitResult runSplit(int index, int bestBefore) {
    ProcessSlot& own = ownProcessSlot();
    SplitPoint& split = own.splitPoints[index];
    PositionState* const s = currentState;
    const int beta = split.beta;
    const int depth = split.depth;
    const bool pvNode = split.pvNode != 0;
    const uint32_t count = split.moveCount;

    lockSplitPoint(split);
    split.entries[count] = SplitEntry{};
    saveSnapshot(split.snapshot);
    split.resumeKeyCount = keyHistoryCount;
    storeRelaxed(split.open, 1u);
    ++parallelCounters.splitsOpened;
    atomicOr(own.openSplitPoints[index / 32], 1u << (index % 32));

    bool woken = false;
    try {
        for (int pass = 0; pass < 2; ++pass) {
            for (uint32_t i = 0; i < count; ++i) {  // the lock is held here
                storeRelaxed(split.ownerIndex, i);
                SplitEntry& e = split.entries[i];
                if (e.status & EntryDone) {
                    if (e.score >= beta) {
                        const SplitResult cut = {e.score, e.move, true, false};
                        closeSplitPoint(split, index, true);
                        unlockSplitPoint(split);
                        return cut;
                    }
                    continue;
                }
                if (e.status & EntryTaken) {
                    if (pass == 0) continue;
                    // Taken back: the child's result has not come, so the owner searches it too.
                    sendSignal(e.searcher, SignalStop);
                    ++parallelCounters.takenBack;
                }
                storeRelaxed(e.status, static_cast<uint8_t>(e.status | EntryTaken));
                e.searcher = static_cast<uint8_t>(ownSlot);
                unlockSplitPoint(split);
                // Only the opening brings the children new work: the owner's
                // later entries leave fewer free ones, and a wake at each would
                // send every waiting child over the split points' lines again.
                if (!woken) {
                    wakeOtherSlots();
                    woken = true;
                }

                if (!pvNode) {
                    int value;
                    Move move;
                    if (probeCut(beta, depth, value, move)) {
                        closeSplitPoint(split, index, false);
                        return {value, 0, false, true};
                    }
                }
                const int alpha = pvNode ? loadRelaxed(split.bestValue) : beta - 1;
                const int v = searchSplitMove<Us>(e, pvNode, alpha, beta);

                lockSplitPoint(split);
                if (!(e.status & EntryDone)) {
                    e.score = v;
                    storeRelaxed(e.status, static_cast<uint8_t>(e.status | EntryDone));
                }
                if (pvNode && v > split.bestValue) {
                    storeRelaxed(split.bestValue, v);
                    storeRelaxed(split.bestValueMove, static_cast<uint32_t>(e.move));
                    s->hashMove = e.move;
                }
                if (v >= beta) {
                    closeSplitPoint(split, index, true);
                    unlockSplitPoint(split);
                    return {v, e.move, true, false};
                }
            }
        }
    } catch (const RemoteCutoff& cutoff) {
        if (cutoff.index != index) throw;  // a node nearer the root goes back
        ++parallelCounters.remoteCutoffs;
        // The position is wherever the abandoned search left it: back to the node.
        copyNodeRecord(stateStack[index], split.snapshot.record);
        currentState = &stateStack[index];
        board = split.snapshot.board;
        keyHistoryCount = split.resumeKeyCount;
        const Move move = static_cast<Move>(loadRelaxed(split.bestValueMove));
        closeSplitPointsFrom(index);
        return {beta, move, true, false};
    }

    // Lock held, no cutoff: every entry has its result, all below beta.
    int best = pvNode ? split.bestValue : bestBefore;
    if (!pvNode)
        for (uint32_t i = 0; i < count; ++i) best = std::max(best, split.entries[i].score);
    const Move bestMove = static_cast<Move>(split.bestValueMove);
    closeSplitPoint(split, index, true);
    unlockSplitPoint(split);
    return {best, bestMove, false, false};
}

template int searchSplitMove<White>(const SplitEntry&, bool, int, int);
template int searchSplitMove<Black>(const SplitEntry&, bool, int, int);
template SplitResult runSplit<White>(int, int);
template SplitResult runSplit<Black>(int, int);
