// Time management: the limits of a search from the words of "go", the time
// allotment, the time predicate and the engine-kept clock of the CPUTime option.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/root_search.h"

struct RootFlags;

// The most root moves a "searchmoves" list keeps; later ones are dropped.
constexpr int SearchMovesCapacity = 256;

// The limits a "go" line asked for, as read from its words.
struct GoRequest {
    int clock[2] = {0, 0};
    int increment[2] = {0, 0};
    int movesToGo = 0;
    bool clockGiven = false;  // wtime, btime, winc, binc or movestogo
    int movetime = 0;
    bool movetimeGiven = false;
    int depth = 0;
    bool depthGiven = false;
    uint64_t nodes = 0;
    bool nodesGiven = false;
    int mate = 0;
    bool mateGiven = false;
    bool infinite = false;
    bool ponder = false;
    bool searchMovesGiven = false;
    Move searchMoves[SearchMovesCapacity] = {};
    int searchMovesCount = 0;
};

struct SearchLimits {
    int hardLimit;      // ms: stop at once when the elapsed time exceeds it
    int targetTime;     // ms: the time the search plans to use
    bool movetimeGiven;
    int maxDepth;       // half-plies; iterations run while below it
    uint64_t nodeLimit;  // stop after about this many nodes; 0 = none
    int mateMoves;       // stop once a mate in this many moves is found; 0 = none
    // The bestmove line waits for "stop" or "ponderhit" even when the search
    // has ended by itself (infinite analysis, pondering, a go without limits).
    bool waitForStop;
    bool searchMovesActive;
    Move searchMoves[SearchMovesCapacity];
    int searchMovesCount;
};

extern SearchLimits limits;
extern int64_t searchStart;  // tick count at the start of the running search

// The deepest "go depth" in plies that the depth limit allows.
constexpr int MaxSearchPlies = DepthLimit / 2 - 1;

constexpr int OwnClockUnset = 536870911;
extern int ownClock;
extern int ownIncrement;

// The least part of a clock kept back from the allotment, in ms.
constexpr int ReserveFloor = 100;
// Kept back from a move time, at most half of it, in ms: the search overshoots
// its hard limit by a poll interval, and the answer must be in by the move time.
constexpr int MovetimeReserve = 30;

// Sets limits and noTimeLimit for a search of the current position, and the
// CPUTime clock at the first search of a game.
void setSearchLimits(const GoRequest& go);

// The allotment from the side to move's clock, increment and movestogo (0 = none):
// sets limits.hardLimit and limits.targetTime.
void allotTime(int time, int inc, int movesToGo);

// Whether a timed search should stop now.
bool timeUp(int elapsed, const RootFlags& flags, bool quick);

// "ponderhit": the ponder search becomes a timed one; sets stopRequested when
// it should end at once.
void ponderHit();

// Whether a node limit has been reached by the running search.
bool nodeLimitReached();
// Whether a score is a mate that ends a "go mate" search.
bool mateLimitReached(int score);

// Run each time a bestmove line is due, whether or not the option is on.
void updateOwnClock();

// Part of the new-game reset: no depth limit, no searchmoves, no clock,
// and the CPUTime clock unset.
void resetSearchLimits();
