// The tables' ranking of the root moves.
#include "search/tablebase_root.h"

#include <algorithm>

#include "board/movegen.h"
#include "board/position.h"
#include "search/node_rules.h"
#include "search/tablebase_probe.h"
#include "tablebase/tablebase.h"

RootTablebase rootTablebase;

namespace {

// A capture or a pawn move sets the fifty-move count back to 0.
bool zeroes(Move move) {
    if (isCastle(move)) return false;
    const int piece = board.squares[moveFrom(move)];
    return board.squares[moveTo(move)] != 0 || moveKind(move) == (MoveEnPassant >> 12) || piece == WhitePawn ||
           piece == BlackPawn;
}

// A root move as the tables see it, for the side to move.
struct RankedMove {
    Move move;
    int result;     // WdlLoss .. WdlWin
    int effective;  // -2, 0 or 2: the result under the fifty-move setting and the root's count
    int dtz;        // signed like result; plies to the next zeroing move, this one included
};

// The mover's DTZ from the position after the move.
int moverDtz(Move move, int result, const TablebaseRootMove& after) {
    if (after.mates) return 1;
    if (zeroes(move)) {
        // The zeroing move is the first ply; a result the fifty-move rule draws
        // counts past the 100 plies, as the tables count it.
        return result == WdlWin ? 1 : result == WdlCursedWin ? 101 : result == WdlBlessedLoss ? -101 : result == WdlLoss ? -1 : 0;
    }
    if (after.dtz > 0) return -after.dtz - 1;
    if (after.dtz < 0) return -after.dtz + 1;
    return 0;
}

int effectiveResult(int result, int dtz, bool dtzKnown, int fifty) {
    const bool rule50 = tablebaseSettings.rule50;
    if (result == WdlCursedWin) return rule50 ? 0 : 2;
    if (result == WdlBlessedLoss) return rule50 ? 0 : -2;
    // A win that the count of the root reaches before it zeroes is drawn all the same.
    if (result == WdlWin) return rule50 && dtzKnown && dtz + fifty > 100 ? 0 : 2;
    if (result == WdlLoss) return rule50 && dtzKnown && -dtz + fifty > 100 ? 0 : -2;
    return 0;
}

}  // namespace

int keepTablebaseRootMoves(Move* moves, int count) {
    rootTablebase = {};
    const PositionState* const s = currentState;
    if (count == 0 || tablebaseSettings.pieceLimit == 0 || s->castleRights != 0 ||
        __builtin_popcountll(occupancy()) > tablebaseSettings.pieceLimit)
        return count;
    TablebaseRootMove probed[LegalMoveCapacity];
    const int probedCount = probeRootMoves(probed);
    if (probedCount < 0) return count;

    RankedMove ranked[LegalMoveCapacity];
    const int n = std::min(count, LegalMoveCapacity);
    bool allDtz = true;
    for (int i = 0; i < n; ++i) {
        const TablebaseRootMove* after = nullptr;
        for (int j = 0; j < probedCount && after == nullptr; ++j)
            if (probed[j].move == moves[i]) after = &probed[j];
        if (after == nullptr) return count;  // the two move lists should agree: keep the engine's
        const bool dtzKnown = after->dtzKnown || after->mates || zeroes(moves[i]);
        allDtz = allDtz && dtzKnown;
        const int dtz = dtzKnown ? moverDtz(moves[i], after->wdl, *after) : 0;
        ranked[i] = {moves[i], after->wdl, effectiveResult(after->wdl, dtz, dtzKnown, s->fiftyCount), dtz};
    }

    int best = -2;
    for (int i = 0; i < n; ++i) best = std::max(best, ranked[i].effective);
    // Among wins the fastest zeroing keeps the win within the fifty-move rule;
    // among losses the slowest puts it furthest off: the smallest signed DTZ in both.
    int bestDtz = 0;
    const bool byDtz = allDtz && best != 0;
    if (byDtz) {
        bestDtz = 1000;
        for (int i = 0; i < n; ++i)
            if (ranked[i].effective == best) bestDtz = std::min(bestDtz, ranked[i].dtz);
    }
    int kept = 0;
    int highest = -2;  // the best plain result among the kept moves
    for (int i = 0; i < n; ++i) {
        if (ranked[i].effective != best || (byDtz && ranked[i].dtz != bestDtz)) continue;
        highest = std::max(highest, ranked[i].result);
        moves[kept++] = ranked[i].move;
    }
    // The moves left out follow, so that the list still holds every legal move.
    int tail = kept;
    for (int i = 0; i < n; ++i)
        if (ranked[i].effective != best || (byDtz && ranked[i].dtz != bestDtz)) moves[tail++] = ranked[i].move;

    rootTablebase.active = true;
    rootTablebase.score = best == 2 ? TablebaseWinScore : best == -2 ? -TablebaseWinScore : std::clamp(highest, -1, 1);
    return kept;
}

int shownScore(int score) {
    if (!rootTablebase.active || score > MateBound || score < -MateBound) return score;
    return rootTablebase.score;
}

