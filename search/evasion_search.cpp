// The null-window search of a side in check (evasionSearch) and the singular
// test's exclusion search for a side in check (exclusionInCheck).
#include <algorithm>

#include "board/legality.h"
#include "board/make_move.h"
#include "board/move_picker.h"
#include "board/movegen.h"
#include "search/entry_tests.h"
#include "search/hash_table.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/search_poll.h"
#include "search/singular_test.h"

namespace {

// Steps shared by the evasion loops for one move after its extension is
// known: the count limit and the futility of quiet evasions, the reduction and
// the search with its re-search. Returns false when the move is skipped.
template <int Us>
bool searchEvasion(Move m, bool check, int extension, int beta, int depth, int count, int& best, int& value) {
    constexpr int Them = Us ^ 1;
    const int newDepth = depth - 2 + extension;
    int reducedDepth = newDepth;
    if (isPlainQuiet(m) && !check) {
        if (count > depth * depth / 6 + 3) return false;
        const int estimate = currentState->evaluation + gainOf(m) + 10;
        if (estimate < beta && depth <= 3) {
            best = std::max(best, estimate);
            return false;
        }
        if (depth >= 6 && count > 3 && extension == 0) reducedDepth = std::max(newDepth - floorLog2(count), 3);
    }
    const uint32_t childFlags = extensionFlags(extension) | ChildFlags;
    makeMove<Us>(m);
    value = -scoutSearch<Them>(1 - beta, reducedDepth, childFlags);
    if (value >= beta && reducedDepth < newDepth)
        value = -scoutSearch<Them>(1 - beta, newDepth, childFlags | NoNullMove);
    unmakeMove<Us>(m);
    return true;
}

}  // namespace

template <int Us>
int evasionSearch(int beta, int depth, uint32_t flags) {
    pollIfDue();
    constexpr int Them = Us ^ 1;
    PositionState* const s = currentState;
    const int ply = currentPly();

    int best = ply - MateScore;
    if (depth <= 1) return qEvasion<Us>(beta - 1, beta, 1, flags);
    if (int value; decidedOnEntry(beta, ply, flags, value)) return value;

    Move hint = static_cast<Move>(flags & HintMoveMask);
    s->hashMove = hint;
    int hashDepth = -1;
    int hashValue = -MateScore;
    if (TransEntry entry; probeTrans(entry)) {
        if (entry.high < beta && entry.highDepth >= depth) return entry.high;
        if (entry.move != 0) {
            hint = entry.move;
            s->hashMove = entry.move;
            hashDepth = entry.lowDepth;
        }
        if (entry.low >= beta && entry.lowDepth >= depth) {
            if (entry.move != 0) s->hashMove = entry.move;
            return entry.low;
        }
        if (entry.lowDepth >= depth - 8 && entry.low > -MateScore) hashValue = entry.low;
    }

    if (depth >= 20) {
        PvEntry pv;
        if (probePv(pv)) {
            if (pv.depth >= depth) {
                if (pv.move != 0) s->hashMove = pv.move;
                return pv.value;
            }
            if (pv.move != 0 && pv.depth > hashDepth) {
                hint = pv.move;
                s->hashMove = pv.move;
                hashDepth = pv.depth;
                hashValue = pv.value;
            }
        }
    }

    if (hashDepth >= depth && hashValue > -MateBound) best = std::min(beta - 1, std::max(best, hashValue));

    if (flags & Evaluate) evaluate();
    const int eval = s->evaluation;
    Bitboard targets = ~Bitboard(0);
    // Near the leaves and below beta only capturing evasions are worth a look.
    if (eval - 10 < beta && depth <= 3) {
        targets = enemyPieces<Us>();
        best = eval - 10;
        const int margin = dropHopelessVictims<Us>(beta - 1, eval, targets);
        if (margin != NoMargin) best = margin;
    }
    s->targets = targets;

    MoveWord* const end = generateEvasions<Us>(s->moveList);
    if (end == s->moveList) return best;  // mated, or nothing left by the restriction
    const int singleReply = end - s->moveList == 1 ? 2 : 0;

    int count = 0;
    bool listUsed = false;
    if (hint != 0 && isValidMove<Us>(hint) && isLegalMove<Us>(hint)) {
        count = 1;
        int extension = givesCheck<Us>(hint)
                            ? 1
                            : std::max(singleReply, depth < SingularMinDepth && passedPawnPush<Us>(hint) ? 1 : 0);
        if (depth >= SingularMinDepth) {
            extension = singularExtension(
                extension, flags, beta, depth, hashValue, hashDepth,
                [hint](int bound, int testDepth) { return exclusionInCheck<Us>(hint, bound, testDepth); }, listUsed);
        }

        makeMove<Us>(hint);
        evaluate();
        if ((currentState->attacks[Them] & board.bitboards[WhiteKing + Us]) != 0) {
            // A stored move that does not answer the check: treat it as absent.
            unmakeMove<Us>(hint);
            count = 0;
        } else {
            uint32_t childFlags = extensionFlags(extension) | EvaluatedChildFlags;
            if (hashValue >= beta && hashDepth >= depth - 12) childFlags |= NoNullMove;
            const int value = -scoutSearch<Them>(1 - beta, depth - 2 + extension, childFlags);
            unmakeMove<Us>(hint);
            if (value > best) {
                best = value;
                if (value >= beta) {
                    s->hashMove = hint;
                    storeLower(hint, value, depth);
                    return value;
                }
            }
        }
    }

    // The singular test generated and scored its own list in this record; start
    // from a fresh one so that the scores are not mixed with its history.
    if (listUsed) generateEvasions<Us>(s->moveList);
    scoreQuietMoves(s->moveList);
    s->nextMove = s->moveList;
    const Move back = beta > 0 && s->fiftyCount >= 2 ? returningMove() : 0;
    Move m;
    while ((m = selectBestMove(s->nextMove)) != 0) {
        if (m == hint || !isLegalMove<Us>(m)) continue;
        ++count;
        if (m == back) {
            best = std::max(best, 0);
            continue;
        }
        const bool check = givesCheck<Us>(m);
        const int extension =
            check ? 1 : std::max(singleReply, depth < SingularMinDepth && passedPawnPush<Us>(m) ? 1 : 0);
        int value;
        if (!searchEvasion<Us>(m, check, extension, beta, depth, count, best, value)) continue;
        if (value > best) {
            best = value;
            if (value >= beta) {
                s->hashMove = m;
                storeLower(m, value, depth);
                return value;
            }
        }
    }
    storeUpper(best, depth);
    return best;
}

template <int Us>
int exclusionInCheck(Move excluded, int beta, int depth) {
    PositionState* const s = currentState;
    int best = beta - 1;
    if (depth <= 1) return qEvasion<Us>(beta - 1, beta, 1, excluded);

    s->targets = ~Bitboard(0);
    if (generateEvasions<Us>(s->moveList) == s->moveList) return best;
    scoreQuietMoves(s->moveList);
    s->nextMove = s->moveList;
    const Move back = beta > 0 && s->fiftyCount >= 2 ? returningMove() : 0;
    int count = 0;
    Move m;
    while ((m = selectBestMove(s->nextMove)) != 0) {
        if (m == excluded || !isLegalMove<Us>(m)) continue;
        ++count;
        if (m == back) {
            best = std::max(best, 0);
            continue;
        }
        const bool check = givesCheck<Us>(m);
        const int extension = check || (depth < SingularMinDepth && passedPawnPush<Us>(m)) ? 1 : 0;
        int value;
        if (!searchEvasion<Us>(m, check, extension, beta, depth, count, best, value)) continue;
        if (value > best) {
            if (value >= beta) return value;
            best = value;
        }
    }
    return best;
}

template int evasionSearch<White>(int, int, uint32_t);
template int evasionSearch<Black>(int, int, uint32_t);
template int exclusionInCheck<White>(Move, int, int);
template int exclusionInCheck<Black>(Move, int, int);
