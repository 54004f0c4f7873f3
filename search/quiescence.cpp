// Quiescence searches: qSearch (not in check) and qEvasion (in check). The
// depth here is a ply count from 1 downwards that decides which stages run.
#include <algorithm>

#include "board/legality.h"
#include "board/make_move.h"
#include "board/move_picker.h"
#include "board/movegen.h"
#include "search/hash_table.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/search_poll.h"

namespace {

// The table test shared by both forms: a lower bound of any depth at or above
// beta, or an upper bound at or below alpha, ends the node. Sets hashMove.
inline bool quiescenceProbe(int alpha, int beta, int& value, Move& hashMove) {
    TransEntry entry;
    if (!probeTrans(entry)) return false;
    if (entry.lowDepth != 0) {
        if (entry.low >= beta) {
            value = entry.low;
            return true;
        }
        hashMove = entry.move;
    }
    if (entry.highDepth != 0 && entry.high <= alpha) {
        value = entry.high;
        return true;
    }
    return false;
}

// Folds a move's value into best and alpha; true when it reaches beta, which
// ends the node with that value.
inline bool raiseBest(int value, int& best, int& alpha, int beta) {
    if (value <= best) return false;
    best = value;
    if (value <= alpha) return false;
    if (value >= beta) return true;
    alpha = value;
    return false;
}

}  // namespace

template <int Us>
int qSearch(int alpha, int beta, int depth, uint32_t flags) {
    pollIfDue();
    constexpr int Them = Us ^ 1;
    PositionState* const s = currentState;

    // Applied at every node, whatever the flags, so that no line outgrows the state stack.
    if (currentPly() >= PlyLimit) {
        evaluate();
        return s->evaluation;
    }
    if (drawnByRule()) return 0;
    if (flags & Evaluate) evaluate();
    if (inCheck<Us>()) return qEvasion<Us>(alpha, beta, depth, ProbeHash);

    const int eval = s->evaluation;
    int best = eval + 3;
    if (best > alpha) {
        if (best >= beta) return best;
        alpha = best;
    }

    Move hashMove = 0;
    if (flags & ProbeHash) {
        int value;
        if (quiescenceProbe(alpha, beta, value, hashMove)) return value;
    }

    Bitboard targets = enemyPieces<Us>();
    best = std::max(best, dropHopelessVictims<Us>(alpha, eval, targets));
    s->targets = targets;

    bool winningCapture = false;
    int value;

    if (hashMove != 0 && isValidMove<Us>(hashMove) && isLegalMove<Us>(hashMove)) {
        const bool forcing = (targets & squareBit(moveTo(hashMove))) != 0 || isSpecial(hashMove);
        if (forcing || eval + gainOf(hashMove) > alpha || givesCheck<Us>(hashMove)) {
            if (winsByValue(hashMove)) winningCapture = true;
            makeMove<Us>(hashMove);
            value = -qSearch<Them>(-beta, -alpha, depth - 1, ChildFlags);
            unmakeMove<Us>(hashMove);
            if (raiseBest(value, best, alpha, beta)) {
                storeLower(hashMove, value, 1);
                return value;
            }
            if (!forcing && (depth < -2 || (depth < 0 && eval + 50 < alpha)) && alpha >= beta - 1) return alpha;
        }
    }

    // Captures of pieces in targets, en-passant captures and promotions.
    generateCaptures<Us>(s->moveList);
    s->nextMove = s->moveList;
    Move m;
    while ((m = selectBestMove(s->nextMove)) != 0) {
        if (m == hashMove || !isLegalMove<Us>(m)) continue;
        if (!seeAtLeast<Us>(m, -50)) continue;
        if (winsByValue(m)) winningCapture = true;
        makeMove<Us>(m);
        value = -qSearch<Them>(-beta, -alpha, depth - 1, ChildFlags);
        unmakeMove<Us>(m);
        if (raiseBest(value, best, alpha, beta)) {
            storeLower(m, value, 1);
            return value;
        }
    }

    if (depth < -2) return best;
    // Nothing is stored either: the node is too far below alpha to say much.
    if (depth < 0 && eval + 50 < alpha) return best;

    // A draw by repetition cannot beat alpha >= 0, so the move back is not tried.
    const Move back = s->fiftyCount >= 2 ? returningMove() : 0;

    generateChecks<Us>(s->moveList);
    s->nextMove = s->moveList;
    while ((m = selectBestMove(s->nextMove)) != 0) {
        if (m == hashMove || !isLegalMove<Us>(m)) continue;
        if (m == back && alpha >= 0) continue;
        if (!seeAtLeast<Us>(m, -50)) continue;
        makeMove<Us>(m);
        value = -qEvasion<Them>(-beta, -alpha, depth - 1, ChildFlags);
        unmakeMove<Us>(m);
        if (raiseBest(value, best, alpha, beta)) {
            storeLower(m, value, 1);
            return value;
        }
    }

    // A few positional quiet moves, only in calm positions.
    const Bitboard ownBlockers = Us == White ? s->whiteKingBlockers : s->blackKingBlockers;
    const bool calm = !winningCapture && eval + 30 >= alpha && (s->threatened & board.bitboards[Us]) == 0 &&
                      (ownBlockers & board.bitboards[Them] & ~board.bitboards[WhitePawn + Them]) == 0 &&
                      !enemyPawnCanPromote<Us>();
    if (calm) {
        s->gainThreshold = alpha - eval + 6;
        generateGainQuiets<Us>(s->moveList);
        s->nextMove = s->moveList;
        int counted = 0;
        while (counted < 3 && (m = selectBestMove(s->nextMove)) != 0) {
            if (m == hashMove || !isLegalMove<Us>(m)) continue;
            if (m == back && alpha >= 0) continue;
            if (!seeAtLeast<Us>(m, -50)) continue;
            ++counted;
            makeMove<Us>(m);
            value = -qSearch<Them>(-beta, -alpha, depth - 1, ChildFlags);
            unmakeMove<Us>(m);
            if (raiseBest(value, best, alpha, beta)) {
                updateKillers(m);
                storeLower(m, value, 1);
                return value;
            }
        }
    }

    if (depth >= 0 || eval + 50 >= alpha) storeUpper(best, 1);
    return best;
}

template <int Us>
int qEvasion(int alpha, int beta, int depth, uint32_t flags) {
    pollIfDue();
    constexpr int Them = Us ^ 1;
    PositionState* const s = currentState;
    const int ply = currentPly();

    if (ply >= PlyLimit) {
        evaluate();
        return s->evaluation;
    }
    if (drawnByRule()) return 0;

    Move hashMove = 0;
    if (flags & ProbeHash) {
        int value;
        if (quiescenceProbe(alpha, beta, value, hashMove)) return value;
    }
    if (flags & Evaluate) evaluate();

    const int eval = s->evaluation;
    int best = ply - MateScore;
    Bitboard targets = ~Bitboard(0);
    // Far below alpha only captures can help: no quiet evasion is generated.
    if (alpha >= eval - 10) {
        targets = enemyPieces<Us>();
        best = std::max(eval - 10, dropHopelessVictims<Us>(alpha, eval, targets));
    }
    alpha = std::max(alpha, best);
    s->targets = targets;

    MoveWord* const end = generateEvasions<Us>(s->moveList);
    const long evasions = end - s->moveList;
    if (evasions == 0) return best;  // mated, or the margin when only captures were asked for

    int childDepth = depth;  // a single reply keeps the depth
    if (evasions > 1) {
        childDepth = depth - 1;
        scoreQuietMoves(s->moveList);
        if (hashMove != 0 && ((targets & squareBit(moveTo(hashMove))) != 0 || isSpecial(hashMove))) {
            for (MoveWord* w = s->moveList; w != end; ++w)
                if (static_cast<Move>(*w) == hashMove) *w = 0x7FFF0000u | hashMove;
        }
    }

    const Move back = s->fiftyCount >= 2 ? returningMove() : 0;
    s->nextMove = s->moveList;
    int count = 0;
    Move m;
    while ((m = selectBestMove(s->nextMove)) != 0) {
        if (!isLegalMove<Us>(m)) continue;
        ++count;
        if (m == back && alpha >= 0) {
            best = std::max(best, 0);
            continue;
        }
        if (isPlainQuiet(m)) {
            if (count >= 4 && !givesCheck<Us>(m)) continue;
            const int estimate = eval + gainOf(m) + 10;
            if (estimate <= alpha) {
                best = std::max(best, estimate);
                continue;
            }
        }
        makeMove<Us>(m);
        const int value = -qSearch<Them>(-beta, -alpha, childDepth, ChildFlags);
        unmakeMove<Us>(m);
        if (raiseBest(value, best, alpha, beta)) return value;
    }
    return best;
}

template int qSearch<White>(int, int, int, uint32_t);
template int qSearch<Black>(int, int, int, uint32_t);
template int qEvasion<White>(int, int, int, uint32_t);
template int qEvasion<Black>(int, int, int, uint32_t);
