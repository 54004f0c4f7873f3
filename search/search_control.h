// What a search reads and whom it tells: the engine's options and run flags,
// the hooks the driver installs for input and reports, and the abort.
#pragma once

#include <cstdint>

#include "board/types.h"

struct EngineOptions {
    uint64_t hashEntries = 1048576;  // 16-byte entries of the transposition table
    int processCount = 1;
    int requestedProcessCount = 0;
    int multiPv = 1;
    bool ponderOption = false;
    bool pvHashOption = true;
    bool aspirationOption = true;
    bool largePagesOption = true;
    bool cpuTimeOption = false;
    bool reallocateHash = true;
};

extern EngineOptions options;

// The master's run flags. searching: from "go" until the search has ended.
// stopRequested: the running search ends at its next poll. noTimeLimit: no
// clock governs it. printing: info and bestmove lines are written (test mode
// and bench clear it). inputPolling: the search looks at standard input.
extern bool searching;
extern bool stopRequested;
extern bool noTimeLimit;
extern bool printing;
extern bool inputPolling;
// Every new best move of an iteration is reported, not only from 7 plies on
// (an interactive console rather than a pipe).
extern bool reportEveryBestMove;

// Thrown by the polls and caught by the root search: the search has to end now.
struct SearchAborted {};
// Sets stopRequested and throws SearchAborted.
[[noreturn]] void abortSearch();

// What the search calls outside itself. Every hook may be left empty (tests,
// child processes): the search then reads no input and writes nothing.
struct SearchHooks {
    // Reads and acts on waiting input lines; may set stopRequested.
    void (*handleInput)();
    // Writes the latest current-move line when it is due (now in ms).
    void (*writeProgress)(int64_t now);
    // A root move is about to be searched (its number from 1).
    void (*currentMove)(Move move, int number);
    // An iteration of the given depth in plies starts.
    void (*depthStarted)(int plies);
    // The principal variation of a finished or failing iteration.
    void (*iterationLine)(int plies, int alpha, int beta, int score);
    // The multi-PV lines of an iteration; entries above last are one ply shallower.
    void (*multiPvLines)(int plies, int last);
    // The final node-and-score line and the bestmove line.
    void (*finalReport)();
};
extern SearchHooks searchHooks;

// Nodes of the running search.
uint64_t totalNodes();
