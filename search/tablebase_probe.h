// The tablebases inside the tree: when a node asks the tables, the score band
// their results take, and the settings every process probes with.
#pragma once

#include "board/position.h"
#include "board/types.h"

// Table results score in a band of their own: above every evaluation and
// below every mate score, so that the hash's mate adjustment, the mate
// distance and "score mate" never take them for mates. A win found p plies
// below the root scores TablebaseWinScore - p, so that the shorter road to a
// won ending is preferred; a loss is its negation.
constexpr int TablebaseWinScore = MateBound - 100;
constexpr int TablebaseBandFloor = TablebaseWinScore - 128;  // no table win scores lower (p < 128)
static_assert(TablebaseBandFloor > 20000, "the band lies above every evaluation");

// What a probe is allowed to do, in every process alike.
struct TablebaseSettings {
    int pieceLimit = 0;  // min(SyzygyProbeLimit, largest tables); 0: no probes at all
    int largest = 0;     // the largest piece count the loaded tables cover
    int minDepth = 2;    // SyzygyProbeDepth in half-plies
    bool rule50 = true;  // Syzygy50MoveRule: cursed wins and blessed losses are draws
};
extern TablebaseSettings tablebaseSettings;

// The option values the settings are made of (the master's; a child gets them
// through the shared area).
void setTablebaseSettings(int probeDepthPlies, int probeLimit, bool rule50);

// A table result for the side to move as a search score at ply.
int tablebaseScore(int wdl, int ply);

// A node's table result: its score and the bound it proves of the node's value.
enum class TablebaseBound { Lower, Upper, Exact };
struct TablebaseResult {
    int value;
    TablebaseBound bound;
};

// The slow part of a node's probe, once the cheap tests have passed.
bool probeNodeTables(int depth, int ply, TablebaseResult& result);

// Whether the node at remaining depth (half-plies) and ply is in the tables;
// result is then filled. The first test is the only cost of a
// node while no tables are loaded, the second the usual one when they are
// (most nodes are not just after a capture or a pawn move).
inline bool probeNode(int depth, int ply, TablebaseResult& result) {
    if (tablebaseSettings.pieceLimit == 0) [[likely]]
        return false;
    if (currentState->fiftyCount != 0) return false;
    return probeNodeTables(depth, ply, result);
}

// A null-window node with bound beta: stores the bound the result proves and
// says whether it decides the node (its value is then the result).
bool tablebaseDecidesNull(int beta, int depth, const TablebaseResult& result);
// A PV node: stores the bound, and narrows the window to it when it does not
// decide the node (a win below beta raises alpha, a loss above alpha lowers beta).
bool tablebaseDecidesFull(int& alpha, int& beta, int depth, const TablebaseResult& result);
