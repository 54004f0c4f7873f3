// The PV search: full window, the whole move list collected first, exact
// results written into the PV hash. Handles positions in check itself.
#include <algorithm>

#include "board/legality.h"
#include "board/make_move.h"
#include "board/move_picker.h"
#include "board/movegen.h"
#include "parallel/split_point.h"
#include "parallel/split_search.h"
#include "platform/atomics.h"
#include "search/search_control.h"
#include "search/hash_table.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/search_poll.h"
#include "search/singular_test.h"
#include "search/tablebase_probe.h"

namespace {

// A node's moves with the picker stage each was handed out in.
struct NodeMove {
    Move move;
    // Kept per move because s->stage has moved on by the time the loop decides on reductions.
    uint8_t stage;
};
constexpr int NodeMoveCapacity = 256;

}  // namespace

// Returns a value at or above beta on a cut, otherwise the final alpha, which is the old alpha
// when no move beat it. The move behind a raised alpha is left in s->hashMove, where the deepening
// step of a calling pvSearch on the same record reads it.
template <int Us>
int pvSearch(int alpha, int beta, int depth, uint32_t flags) {
    pollIfDue();
    constexpr int Them = Us ^ 1;
    PositionState* const s = currentState;
    const int ply = currentPly();
    const int alpha0 = alpha;
    // In units of 1,024 nodes, to match PvEntry::nodes; the difference is taken at the final
    // store.
    const int startNodes = static_cast<int>(nodeCount / 1024);

    if (depth <= 1) return qSearch<Us>(alpha, beta, 1, ChildFlags);
    // Being mated at this ply is the worst possible result, so a beta at or below it is already
    // reached.
    if (ply - MateScore >= beta) return beta;
    if (alpha >= MateScore - ply) return alpha;  // no mate found here can beat alpha
    if (ply >= PlyLimit) {
        evaluate();
        return s->evaluation;
    }
    if (drawnByRule()) return 0;
    if (TablebaseResult tb; probeNode(depth, ply, tb) && tablebaseDecidesFull(alpha, beta, depth, tb)) return tb.value;

    // Cleared first, since a deepening call shares this record and its caller takes any nonzero
    // value as a found move.
    s->hashMove = 0;
    Move hint = 0;
    int hintDepth = -1;
    int hintValue = -MateScore;
    PvEntry pv;
    if (probePv(pv)) {
        if (pv.depth >= depth && options.pvHashOption) {
            if (pv.move != 0) s->hashMove = pv.move;
            return pv.value;
        }
        if (pv.move != 0) {
            hint = pv.move;
            s->hashMove = pv.move;
            hintDepth = pv.depth;
            hintValue = pv.value;
        }
    }
    if (TransEntry entry; probeTrans(entry)) {
        // On equal depth the PV move stays. A move without a lower bound (lowDepth 0) still beats
        // the initial -1, but hintValue then stays at -MateScore, so it cannot pass the value
        // tests below.
        if (entry.move != 0 && entry.lowDepth > hintDepth) {
            hint = entry.move;
            s->hashMove = entry.move;
            hintDepth = entry.lowDepth;
            if (entry.lowDepth != 0) hintValue = entry.low;
        }
    }

    evaluate();

    // Internal iterative deepening, unless a good enough move is known.
    if (depth >= 6 && !(hint != 0 && hintValue > alpha && hintDepth >= depth - 8)) {
        // At depth 12 this gives 8 with a hint and 10 without. The call reads only the extension
        // bits of its flags, so passing the bare hint means a parent extension of 0.
        const int shallower = hint != 0 ? depth - 4 : depth - 2;
        const int value = pvSearch<Us>(alpha, beta, shallower, hint);
        if (value > alpha) {
            if (s->hashMove != 0) hint = static_cast<Move>(s->hashMove);
            hintDepth = shallower;
            hintValue = value;
        } else {
            // Failed low: look for the move that holds the highest of a few lower bounds.
            for (int i = 0; i < 5; ++i) {
                // The bounds fall to alpha - 8, - 16, - 32, - 64 and - 128. Once clamped at the
                // lowest score, further rounds would repeat the same search, hence the break at
                // the end.
                const int bound = keepAboveMated(alpha - (8 << i));
                if (hint != 0 && hintDepth >= depth - 8 && hintValue >= bound) break;
                const int v = scoutSearch<Us>(bound, depth - 8, hint | DeepeningFlags);
                if (v >= bound) {
                    if (s->hashMove != 0) hint = static_cast<Move>(s->hashMove);
                    hintDepth = depth - 8;
                    hintValue = v;
                    break;
                }
                if (bound == -MateScore + 1) break;
            }
        }
    }

    const bool check = inCheck<Us>();
    int singleReply = 0;
    // The picker is set up only now because the deepening searches above run on this same record
    // and overwrite its move list and stage.
    s->pickFlags = 0;
    if (check) {
        alpha = std::max(alpha, ply - MateScore);
        s->targets = ~Bitboard(0);
        MoveWord* const end = generateEvasions<Us>(s->moveList);
        if (end == s->moveList) return ply - MateScore;
        // An extension of 2 cancels the 2 that a move costs, so the child keeps this node's depth.
        if (end - s->moveList == 1) singleReply = 2;
        s->stage = StageEvasions;
    } else {
        s->stage = StageOrdinary;
        loadCounterMoves();
    }

    NodeMove moves[NodeMoveCapacity];
    int moveCount = 0;
    Move m;
    while (moveCount < NodeMoveCapacity && (m = pickMove<Us>()) != 0) moves[moveCount++] = {m, s->stage};
    // Rotates the hint to the front and keeps the order of the rest: A B H C becomes H A B C. A
    // hint missing from the list changes nothing, and no move then gets the singular test.
    for (int i = 0; i < moveCount && hint != 0; ++i) {
        if (moves[i].move == hint) {
            const NodeMove first = moves[i];
            std::copy_backward(moves, moves + i, moves + i + 1);
            moves[0] = first;
            break;
        }
    }

    // With a split point, the moves after the first (and never the hash move)
    // are searched together with the children after the loop.
    SplitPoint* const split = splitAllowed(ply, depth) ? &prepareSplit(ply, depth, alpha, beta, true, 0) : nullptr;
    const Move back = s->fiftyCount >= 2 ? returningMove() : 0;
    int count = 0;
    int singularDepth = 0;
    int singularBound = 0;
    for (int i = 0; i < moveCount; ++i) {
        m = moves[i].move;
        if (!isLegalMove<Us>(m)) continue;
        // Counted before the skip below, so that a node whose one legal move goes back is not
        // taken for stalemate.
        ++count;
        if (m == back && alpha >= 0) continue;  // it scores nothing

        const bool givesCheckNow = givesCheck<Us>(m);
        int extension = givesCheckNow ? 2 : std::max(singleReply, depth < 16 && passedPawnPush<Us>(m) ? 2 : 0);

        if (m == hint && depth >= 12) {
            const int parent = parentExtension(flags);
            // Parent extensions of 0, 1 and 2 or more give limits of 3, 2 and 1, which curbs
            // growth along a line. A checking hint with parent 0 starts at 2, skips the first test
            // and can reach 3 through the second.
            const int limit = parent == 0 ? 3 : parent == 1 ? 2 : 1;
            const int first = parent == 0 ? 2 : 1;
            const int testDepth = singularTestDepth(depth);
            if (extension < limit && hintValue > alpha && hintDepth >= testDepth) {
                auto excluded = [&](int bound) {
                    return check ? exclusionInCheck<Us>(hint, bound, testDepth)
                                 : exclusionSearch<Us>(bound, testDepth, hint);
                };
                bool singular = true;
                if (extension < first) {
                    const int bound = keepAboveMated(hintValue - singularFirstMargin(depth));
                    // The other moves all stay below bound, so the hint stands alone; bound - 1 is
                    // the most they reach.
                    if (excluded(bound) >= bound) {
                        singular = false;
                    } else {
                        extension = std::max(extension, first);
                        singularDepth = testDepth;
                        singularBound = bound - 1;
                    }
                }
                if (singular) {
                    const int bound = keepAboveMated(hintValue - singularSecondMargin(depth));
                    if (excluded(bound) < bound) {
                        extension = std::max(extension, limit);
                        singularDepth = testDepth;
                        singularBound = bound - 1;
                    }
                }
            }
        }

        const int newDepth = depth - 2 + extension;
        int reducedDepth = newDepth;
        const int stage = moves[i].stage;
        // Late quiet moves lose depth with the logarithm of their number: at depth 12, newDepth is
        // 10 and the ninth move gets 10 + 1 - 3 = 8. The range test relies on the order of the
        // stage constants.
        if (stage >= StageCounter1 && stage <= StageQuiets && !givesCheckNow && count >= 4 && depth >= 6 &&
            extension == 0)
            reducedDepth = std::max(newDepth + 1 - floorLog2(count), 3);

        // The first legal move is searched here so that the shared moves start from a better
        // alpha.
        if (split && m != hint && count > 1) {
            addSplitMove(*split, m, reducedDepth, newDepth, extension, stage);
            continue;
        }
        makeMove<Us>(m);
        int value;
        if (reducedDepth <= 1 || m == hint) {
            value = -pvSearch<Them>(-beta, -alpha, reducedDepth, extensionFlags(extension));
        } else {
            value = -scoutSearch<Them>(-alpha, reducedDepth, extensionFlags(extension) | ChildFlags);
            // The scout only shows that the move beats alpha, perhaps at reduced depth; the full
            // window at newDepth finds its value.
            if (value > alpha) value = -pvSearch<Them>(-beta, -alpha, newDepth, extensionFlags(extension));
        }
        unmakeMove<Us>(m);

        if (value > alpha) {
            alpha = value;
            s->hashMove = m;
            if (value >= beta) {
                storeLower(m, value, depth);
                return value;
            }
            // The split point was prepared with the old alpha, so the raised one must be passed
            // on.
            if (split) storeRelaxed(split->bestValue, alpha);
        }
    }

    if (split && split->moveCount > 0) {
        const SplitResult result = runSplit<Us>(ply, alpha);
        if (result.cutoff) {
            s->hashMove = result.move;
            storeLower(result.move, result.value, depth);
            return result.value;
        }
        alpha = result.value;
        if (result.move != 0 && alpha > alpha0) s->hashMove = result.move;
    }

    // In check without a legal move, alpha stands, already raised to at least the mated score.
    if (count == 0 && !check) {  // stalemate
        // Stalemate holds at any depth, so both bounds and the PV entry get the largest one.
        storeUpper(0, MaxHashDepth);
        storeLower(0, 0, MaxHashDepth);
        storePv(0, 0, MaxHashDepth, 0, 0, 0);
        return 0;
    }

    storeUpper(alpha, depth);
    if (alpha > alpha0) {
        const Move found = static_cast<Move>(s->hashMove);
        storeLower(found, alpha, depth);
        // The singular result describes the hint; depth 0 voids it when another move won.
        if (found != hint) singularDepth = 0;
        storePv(found, alpha, depth, singularBound, singularDepth, static_cast<int>(nodeCount / 1024) - startNodes);
    }
    return alpha;
}

// The body lives in this source file, so both sides are instantiated here for callers elsewhere.
template int pvSearch<White>(int, int, int, uint32_t);
template int pvSearch<Black>(int, int, int, uint32_t);
