// Root search: iterative deepening, aspiration windows, multi-PV, the stored-result
// instant answer and the bookkeeping that carries from one search to the next.
#pragma once

#include <cstdint>

#include "board/types.h"

// Indicators of the running iteration; the time predicate reads them.
struct RootFlags {
    int scoreDropped;
    int bestMoveChanged;
    int singularLevel;
    int firstMoveStable;
    int firstMoveFailedLow;
    int aspirationFailedHigh;
};

struct RootMove {
    uint32_t move;  // high half 0
    int32_t score;  // ordering score carried between iterations
    int32_t stage;
    int32_t unused;
};

constexpr int RootMoveCapacity = 256;
// The deepest search in half-plies: iterations stay below it, whatever depth
// "go" asks for, since the state stack and the one-byte depth fields end there.
constexpr int DepthLimit = 128;
// Room for every legal move of any position, so multi-PV never runs out.
constexpr int MultiPvCapacity = 257;

extern RootMove rootMoves[RootMoveCapacity + 1];  // ended by move 0
extern int rootMoveCount;
extern uint32_t multiPvList[MultiPvCapacity];  // move low 16 bits, score high 16 bits

extern Move bestMove;
extern int bestScore;
extern int prevScore;
extern int lastIterationDepth;
extern int lastRootScore;
extern int lastExactScore;
extern int timeFigure;
extern uint64_t nodesPerMs;
extern int instantCount;
extern RootFlags rootFlags;
extern RootFlags lastRootFlags;
// The move of the last "moves" list that came before its last move (0 when
// the list held fewer than two moves): the root does not simply undo it.
extern Move previousOwnMove;
// The last search has ended by itself but its bestmove line waits for "stop"
// or "ponderhit" (infinite analysis, pondering).
extern bool resultPending;

// What the final report says of the last search: the depth in plies of its
// last completed iteration (or of the stored result it started from or
// answered with; 0 when none), the deepest ply the master reached in that
// iteration (0 when not known), and its running time in milliseconds, taken
// when it ended, so that a search waiting for "stop" does not count the wait.
struct SearchSummary {
    int depth;
    int selDepth;
    int64_t timeMs;
};
extern SearchSummary searchSummary;

// Plies below the root that the master has evaluated on its current line: the
// records from ply 1 whose attack sets are set. The root clears the records at
// every root move, so this is the reach below the root move searched last.
int reachedPlies();

// The whole search of the position in the current record (called by "go").
template <int Us> void iterativeDeepening();
template <int Us> void rootMoveList();
template <int Us> int rootSearch(int alpha, int beta, int depth);
template <int Us> int multiPvSearch(int depth);

// The aspiration window of one iteration: (alpha, beta) and the next widening step.
struct AspirationWindow {
    int alpha;
    int beta;
    int delta;
};
enum class AspirationResult { Inside, FailLow, FailHigh };
// (previous - 16, previous + 16) with a step of 16.
AspirationWindow firstAspirationWindow(int previous);
// Classifies value against the window and widens the failing side (the step doubles).
AspirationResult widenAspiration(AspirationWindow& window, int value);
// A window is widened while its step is below this; then the full window is searched.
constexpr int AspirationLimit = 512;

// Side-to-move dispatch of iterativeDeepening / rootMoveList.
void startSearch();
void buildRootMoveList();
int runRootSearch(int alpha, int beta, int depth);

// Saves the root (record 0, board, key history, hash date, killers) for the abort path
// and restores it.
void saveRootCopy();
void restoreRootCopy();

// Part of the new-game reset: bestMove, bestScore and every figure above to their
// start values (lastIterationDepth DepthLimit).
void clearRootBookkeeping();
