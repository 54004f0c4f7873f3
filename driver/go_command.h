// The "go" command: search limits, time allotment, the time predicate and the
// engine-kept clock of the CPUTime option.
#pragma once

#include <cstdint>

#include "board/types.h"

struct RootFlags;

struct SearchLimits {
    int hardLimit;      // ms: stop at once when the elapsed time exceeds it
    int targetTime;     // ms: the time the search plans to use
    bool movetimeGiven;
    int maxDepth;       // half-plies; iterations run while below it; DepthLimit = no limit
    bool searchMovesActive;
    Move searchMoves[256];
    int searchMovesCount;
};

extern SearchLimits limits;
extern int64_t searchStart;  // tick count at the start of the running search

constexpr int OwnClockUnset = 536870911;
extern int ownClock;
extern int ownIncrement;

// Handles a "go" line: reads its words, sets the limits and runs the search.
void goCommand(const char* line);
// The first part of goCommand: the words, the limits and the CPUTime clock.
void readGoCommand(const char* line);

// The least part of a clock kept back from the allotment, in ms.
constexpr int ReserveFloor = 100;

// The allotment from the side to move's clock, increment and movestogo (0 = none):
// sets limits.hardLimit and limits.targetTime.
void allotTime(int time, int inc, int movesToGo);

// Whether a timed search should stop now.
bool timeUp(int elapsed, const RootFlags& flags, bool quick);

// "stop": the running search ends at its next poll; with none running, the last
// search's report and bestmove line are written again.
void stopCommand();
// "ponderhit": the ponder search becomes a timed one (and may stop at once).
void ponderhitCommand();

// Run each time a bestmove line is due, whether or not the option is on.
void updateOwnClock();

// Part of the new-game reset: no depth limit, no searchmoves, no clock,
// and the CPUTime clock unset.
void resetSearchLimits();
