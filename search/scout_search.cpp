// The null-window search (scoutSearch) and the singular test's exclusion
// search, which share the picker-driven move loop.
#include <algorithm>

#include "board/legality.h"
#include "board/make_move.h"
#include "board/move_picker.h"
#include "parallel/process_model.h"
#include "parallel/split_point.h"
#include "parallel/split_search.h"
#include "search/search_poll.h"
#include "platform/process.h"
#include "search/entry_tests.h"
#include "search/hash_table.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/singular_test.h"
#include "search/tablebase_probe.h"

uint64_t lastPollNodes = 0;

namespace {

// Margins in evaluation units, depths in half-plies.
constexpr int staticNullMoveMargin(int depth) { return 90 + 8 * depth + 32 * std::max(depth - 5, 0); }
constexpr int StaticNullMoveMaxDepth = 13;
constexpr int RazorMargin = 50;
constexpr int RazorMaxDepth = 3;
constexpr int DeepeningMinDepth = 12;
constexpr int DeepeningReduction = 8;
constexpr int NullMoveMinDepth = 4;
constexpr int NullMoveMargin = 3;
constexpr int NullMoveReduction = 8;
// A null-move fail-high is stored only below this depth; from it on the null
// move is tried only above a known lower bound.
constexpr int NullMoveStoreBelowDepth = 12;
// Below this depth an enemy pawn free to promote rules the null move out.
constexpr int NullMovePawnTestBelowDepth = 10;
// How far below the node's depth a hash bound may stand and still count: a
// lower bound (deepening, NoNullMove for the hash move's child), an upper bound
// that blocks the null move.
constexpr int LowerBoundSlack = 12;
constexpr int UpperBoundSlack = 10;
constexpr int PvProbeMinDepth = 20;
// From this depth a fail-low returns at least beta - 1 and a fail-high exactly beta.
constexpr int ClampMinDepth = 10;
constexpr int lateMoveLimit(int depth) { return depth * depth / 6 + 3; }
constexpr int futilityMargin(int depth) { return 70 + 8 * depth + 32 * std::max(depth - 7, 0); }
constexpr int pawnCapturesDroppedMargin(int depth) { return 200 + 32 * depth; }
constexpr int FutilityMaxDepth = 19;
constexpr int MoveFutilityMargin = 10;
constexpr int MoveFutilityMaxDepth = 3;
constexpr int MoveFutilityFromCount = 8;
constexpr int MoveFutilityStep = 25;  // per step of log2 of the move count
constexpr int ExchangeThreshold = -50;
constexpr int ExchangePruneMaxDepth = 9;
constexpr int BadCapturePruneMaxDepth = 5;
constexpr int ReductionMinDepth = 6;
constexpr int ReductionFromCount = 4;
constexpr int ReducedDepthFloor = 3;
constexpr int RecaptureExtension = 2;

// Every process adds its nodes to the shared total and reads its messages;
// only the master reads input and watches the clock inside the tree.
inline void treePoll() {
    addNodes();
    pollIfDue();
}

// The move loop of the null-window and exclusion searches: futility mode, the
// picker's moves with late-move pruning, move futility, exchange-test pruning
// and late-move reductions. skip is the move already searched (or excluded);
// threat the square the null move showed to be attacked. Returns the best
// value; on a value >= beta it stops at once and reports the move in cutMove.
// With a split point, every legal move after the node's first that survives
// the pruning goes into it instead of being searched.
template <int Us>
int searchMoveList(int beta, int depth, Move skip, Bitboard threat, int best, int& count, bool& futile,
                   Move& cutMove, SplitPoint* split = nullptr) {
    constexpr int Them = Us ^ 1;
    PositionState* const s = currentState;
    const int eval = s->evaluation;

    s->stage = StageOrdinary;
    s->pickFlags = 0;
    loadCounterMoves();
    // Taking back our last move at best repeats a position: 0 cannot reach beta > 0.
    const Move back = beta > 0 && s->fiftyCount >= 2 ? returningMove() : 0;

    const int futilityBase = eval + futilityMargin(depth);
    futile = false;
    if (futilityBase < beta && depth <= FutilityMaxDepth) {
        futile = true;
        best = std::max(best, futilityBase);
        s->stage = StageCapturesAndChecks;
        s->targets = enemyPieces<Us>();
        const int withoutPawns = eval + pawnCapturesDroppedMargin(depth);
        if (withoutPawns < beta) {
            best = std::max(best, withoutPawns);
            s->targets &= ~board.bitboards[WhitePawn + Them];
        }
    }
    const bool pieces = hasPieces<Us>();

    Move m;
    while ((m = pickMove<Us>()) != 0) {
        if (m == skip || !isLegalMove<Us>(m)) continue;
        ++count;
        if (m == back) {
            best = std::max(best, 0);
            continue;
        }
        const int stage = s->stage;
        const bool check = stage == StageChecks || givesCheck<Us>(m);
        const int extension = check || (depth < SingularMinDepth && passedPawnPush<Us>(m)) ? 1 : 0;
        const int newDepth = depth - 2 + extension;
        int reducedDepth = newDepth;

        if (isQuietMove(m)) {
            if (!check) {
                if (stage >= StageCounter1 && stage <= StageQuiets) {
                    if (count > lateMoveLimit(depth) && (threat == 0 || !answersThreat<Us>(m, threat))) {
                        s->pickFlags |= PickInListOrder;  // the rest need no sorting
                        continue;
                    }
                    if (depth >= ReductionMinDepth && extension == 0 && count >= ReductionFromCount)
                        reducedDepth = std::max(newDepth - floorLog2(count), ReducedDepthFloor);
                }
                const int gain = gainOf(m);
                int estimate = eval + gain + MoveFutilityMargin;
                if (estimate < beta && depth <= MoveFutilityMaxDepth) {
                    best = std::max(best, estimate);
                    continue;
                }
                if (count >= MoveFutilityFromCount) {
                    estimate = futilityBase + gain - MoveFutilityStep * floorLog2(count);
                    if (estimate < beta && depth <= FutilityMaxDepth) {
                        best = std::max(best, estimate);
                        continue;
                    }
                }
            }
            if (depth <= ExchangePruneMaxDepth && pieces && !seeAtLeast<Us>(m, ExchangeThreshold)) continue;
        } else {
            if (stage == StageForcingCaptures && !check && depth <= ExchangePruneMaxDepth &&
                !seeAtLeast<Us>(m, ExchangeThreshold))
                continue;
            if (stage == StageBadCaptures && depth <= BadCapturePruneMaxDepth && !check) continue;
        }

        if (split && count >= 2) {
            addSplitMove(*split, m, reducedDepth, newDepth, extension, stage);
            continue;
        }
        const uint32_t childFlags = extensionFlags(extension) | ChildFlags;
        makeMove<Us>(m);
        int value = -scoutSearch<Them>(1 - beta, reducedDepth, childFlags);
        if (value >= beta && reducedDepth < newDepth)
            value = -scoutSearch<Them>(1 - beta, newDepth, childFlags | NoNullMove);
        unmakeMove<Us>(m);
        if (value > best) {
            best = value;
            if (value >= beta) {
                cutMove = m;
                return best;
            }
        }
    }
    return best;
}

// Extension of the hash move: check, passed-pawn push, the singular test and
// the recapture. singular is the extension the singular test set (0 when it
// did not raise it): a split point rates its node by that part alone.
template <int Us>
int hashMoveExtension(Move hint, int beta, int depth, uint32_t flags, int lowValue, int lowDepth, int& singular) {
    const PositionState* const s = currentState;
    int extension = givesCheck<Us>(hint) || (depth < SingularMinDepth && passedPawnPush<Us>(hint)) ? 1 : 0;
    singular = 0;

    if (depth >= SingularMinDepth) {
        bool tested = false;
        const int before = extension;
        extension = singularExtension(
            extension, flags, beta, depth, lowValue, lowDepth,
            [hint](int bound, int testDepth) { return exclusionSearch<Us>(bound, testDepth, hint); }, tested);
        if (extension > before) singular = extension;
    }

    const int to = moveTo(hint);
    if (depth < SingularMinDepth && s->move != 0 && to == moveTo(s->move) && board.squares[to] != 0 &&
        extension <= RecaptureExtension)
        extension = RecaptureExtension;
    return extension;
}

}  // namespace

template <int Us>
int scoutSearch(int beta, int depth, uint32_t flags) {
    constexpr int Them = Us ^ 1;
    PositionState* const s = currentState;
    const int ply = currentPly();

    treePoll();
    if (depth <= 1) return qSearch<Us>(beta - 1, beta, 1, flags);

    if (int value; decidedOnEntry(beta, ply, flags, value)) return value;
    // Not after a null move (no CheckDraws): its count of 0 comes from no capture or pawn move.
    if (TablebaseResult tb; (flags & CheckDraws) && probeNode(depth, ply, tb) && tablebaseDecidesNull(beta, depth, tb))
        return tb.value;
    if (flags & Evaluate) evaluate();

    if (inCheck<Us>()) return evasionSearch<Us>(beta, depth, flags & ~EntryTests);

    const int eval = s->evaluation;

    // Static null move: far enough above beta without a pawn about to promote.
    if (depth <= StaticNullMoveMaxDepth && !(flags & NeedMove) && enemyPawnsOnSeventh<Us>() == 0) {
        const int value = eval - staticNullMoveMargin(depth);
        if (value >= beta) return value;
    }

    Move hint = static_cast<Move>(flags & HintMoveMask);

    if (eval + RazorMargin < beta && depth <= RazorMaxDepth)
        return std::max(eval + RazorMargin, qSearch<Us>(beta - 1, beta, 1, hint | ProbeHash));

    s->hashMove = hint;
    int lowValue = -MateScore, lowDepth = -1;
    int highValue = MateScore, highDepth = 0;
    if (TransEntry entry; probeTrans(entry)) {
        if (entry.highDepth > 0) {
            highValue = entry.high;
            highDepth = entry.highDepth;
        }
        if (entry.high < beta && entry.highDepth >= depth) return entry.high;
        if (entry.move != 0) {
            hint = entry.move;
            s->hashMove = entry.move;
            lowDepth = entry.lowDepth;
            if (entry.lowDepth != 0) lowValue = entry.low;
        }
        if (entry.low >= beta && entry.lowDepth >= depth && (entry.move != 0 || !(flags & NeedMove)))
            return entry.low;
    }

    if (depth >= PvProbeMinDepth) {
        PvEntry pv;
        if (probePv(pv)) {
            if (pv.depth >= depth) {
                if (pv.move != 0) s->hashMove = pv.move;
                if (!(flags & NeedMove)) return pv.value;
            }
            if (pv.move != 0 && pv.depth > lowDepth) {
                hint = pv.move;
                s->hashMove = pv.move;
                lowDepth = pv.depth;
                lowValue = pv.value;
            }
        }
    }

    int best = depth < ClampMinDepth ? ply - MateScore : beta - 1;

    // Internal iterative deepening: find a move that holds beta when none is known.
    if (depth >= DeepeningMinDepth && (hint == 0 || lowValue < beta || lowDepth < depth - LowerBoundSlack) &&
        (highValue >= beta || highDepth < depth - LowerBoundSlack) && !(flags & NoNullMove)) {
        const int value = scoutSearch<Us>(beta, depth - DeepeningReduction, hint | DeepeningFlags);
        if (value >= beta) {
            if (s->hashMove != 0) hint = static_cast<Move>(s->hashMove);
            lowDepth = depth - DeepeningReduction;
            lowValue = beta;
        }
    }

    Bitboard threat = 0;
    if (depth >= NullMoveMinDepth && eval + NullMoveMargin >= beta && !(flags & NoNullMove) &&
        (!enemyPawnCanPromote<Us>() || depth >= NullMovePawnTestBelowDepth) &&
        (highValue >= beta || highDepth < depth - UpperBoundSlack) &&
        (depth < NullMoveStoreBelowDepth || lowValue >= beta) && beta > -MateBound && hasPieces<Us>()) {
        makeNullMove();
        const int value = -scoutSearch<Them>(1 - beta, depth - NullMoveReduction, NullMoveChildFlags);
        const Move refutation = static_cast<Move>(currentState->hashMove);
        unmakeNullMove();
        if (value >= beta) {
            if (depth < NullMoveStoreBelowDepth) storeLower(0, value, depth);
            return value;
        }
        // The reply that refuted passing captures one of our pieces: moves that
        // answer this threat are exempt from late-move pruning.
        if (refutation != 0 && (board.bitboards[Us] & squareBit(moveTo(refutation))) != 0)
            threat = squareBit(moveTo(refutation));
    }

    int count = 0;
    Move cutMove = 0;
    int singularPart = 0;  // the hash move's extension by the singular test, for a split point's rating
    if (hint != 0 && isValidMove<Us>(hint) && isLegalMove<Us>(hint)) {
        count = 1;
        const int extension = hashMoveExtension<Us>(hint, beta, depth, flags, lowValue, lowDepth, singularPart);
        uint32_t childFlags = extensionFlags(extension) | ChildFlags;
        if (lowValue >= beta && lowDepth >= depth - LowerBoundSlack) childFlags |= NoNullMove;
        makeMove<Us>(hint);
        const int value = -scoutSearch<Them>(1 - beta, depth - 2 + extension, childFlags);
        unmakeMove<Us>(hint);
        if (value > best) {
            best = value;
            if (value >= beta) cutMove = hint;
        }
    }

    bool futile = false;
    bool splitOpened = false;
    if (cutMove == 0) {
        SplitPoint* split =
            splitAllowed(ply, depth) ? &prepareSplit(ply, depth, beta - 1, beta, false, singularPart) : nullptr;
        best = searchMoveList<Us>(beta, depth, hint, threat, best, count, futile, cutMove, split);
        if (split && cutMove == 0 && split->moveCount > 0) {
            const SplitResult result = runSplit<Us>(ply, best);
            if (result.probed) return result.value;
            splitOpened = true;
            best = result.value;
            if (result.cutoff) cutMove = result.move;
        }
    }

    if (cutMove != 0) {
        s->hashMove = cutMove;
        if (depth >= ClampMinDepth && best > beta) best = beta;
        storeLower(cutMove, best, depth);
        if (isQuietMove(cutMove))
            updateOrderingOnCutoff(cutMove, !(flags & NoKillerUpdate), cutMove != hint && !splitOpened);
        return best;
    }

    if (count == 0 && !futile) {  // no legal move and not in check: stalemate
        storeUpper(0, MaxHashDepth);
        storeLower(0, 0, MaxHashDepth);
        return 0;
    }
    storeUpper(best, depth);
    return best;
}

template <int Us>
int exclusionSearch(int beta, int depth, Move excluded) {
    treePoll();
    if (depth <= 1) return qSearch<Us>(beta - 1, beta, 1, excluded);
    int count = 0;
    bool futile = false;
    Move cutMove = 0;
    return searchMoveList<Us>(beta, depth, excluded, 0, beta - 1, count, futile, cutMove);
}

template int scoutSearch<White>(int, int, uint32_t);
template int scoutSearch<Black>(int, int, uint32_t);
template int exclusionSearch<White>(int, int, Move);
template int exclusionSearch<Black>(int, int, Move);
