// The node probe of the tree searches and the settings behind it.
#include "search/tablebase_probe.h"

#include <algorithm>

#include "search/hash_table.h"
#include "tablebase/tablebase.h"

TablebaseSettings tablebaseSettings;

void setTablebaseSettings(int probeDepthPlies, int probeLimit, bool rule50) {
    const int largest = tablebaseLargest();
    tablebaseSettings.largest = largest;
    tablebaseSettings.pieceLimit = std::min(probeLimit, largest);
    tablebaseSettings.minDepth = 2 * probeDepthPlies;
    tablebaseSettings.rule50 = rule50;
}

int tablebaseScore(int wdl, int ply) {
    if (!tablebaseSettings.rule50) {
        if (wdl == WdlCursedWin) wdl = WdlWin;
        if (wdl == WdlBlessedLoss) wdl = WdlLoss;
    }
    if (wdl == WdlWin) return TablebaseWinScore - ply;
    if (wdl == WdlLoss) return -TablebaseWinScore + ply;
    return wdl;  // a draw, or one point either side of it for a result the fifty-move rule draws
}

bool probeNodeTables(int depth, int ply, TablebaseResult& result) {
    const PositionState* const s = currentState;
    // Castling sets the count to 0 without a capture or pawn move: the count
    // the tables assume is not known there.
    if (s->castleRights != 0 || isCastle(s->move)) return false;
    const int pieces = __builtin_popcountll(occupancy());
    if (pieces > tablebaseSettings.pieceLimit) return false;
    if (depth < tablebaseSettings.minDepth && pieces >= tablebaseSettings.largest) return false;
    int wdl;
    if (!probeWdl(wdl)) return false;
    const int value = tablebaseScore(wdl, ply);
    result = {value, value > 1 ? TablebaseBound::Lower : value < -1 ? TablebaseBound::Upper : TablebaseBound::Exact};
    return true;
}

namespace {

// The result holds at every depth; the entry still gives way to the deeper
// searched ones in time.
int storeDepth(int depth) { return std::min(depth + 12, MaxHashDepth - 1); }

void storeResult(int depth, const TablebaseResult& r) {
    const int d = storeDepth(depth);
    if (r.bound != TablebaseBound::Lower) storeUpper(r.value, d);
    if (r.bound != TablebaseBound::Upper) storeLower(0, r.value, d);
}

}  // namespace

bool tablebaseDecidesNull(int beta, int depth, const TablebaseResult& r) {
    storeResult(depth, r);
    if (r.bound == TablebaseBound::Lower) return r.value >= beta;
    if (r.bound == TablebaseBound::Upper) return r.value < beta;
    return true;
}

bool tablebaseDecidesFull(int& alpha, int& beta, int depth, const TablebaseResult& r) {
    storeResult(depth, r);
    if (r.bound == TablebaseBound::Lower) {
        if (r.value >= beta) return true;
        alpha = std::max(alpha, r.value);
        return false;
    }
    if (r.bound == TablebaseBound::Upper) {
        if (r.value <= alpha) return true;
        beta = std::min(beta, r.value);
        return false;
    }
    return true;
}
