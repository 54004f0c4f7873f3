// The driver's own state: the command buffer, the start count, the end of
// input, the restart request, the engine's exit and the new-game reset.
#pragma once

#include "search/search_control.h"

constexpr int CommandLineSize = 65536;
extern char commandLine[CommandLineSize];

// Completed starts and restarts of the master; 0 before the first.
extern int startCount;

// Set when standard input has ended during a search: the search stops as on
// "stop", writes its bestmove line, and then the engine ends.
extern bool inputEnded;

// Thrown by an option change that needs the master's set-up run again (Hash,
// Threads, Large memory pages); caught by the start-up routine.
struct RestartRequested {};

// Ends the engine with exit code 0 ("quit", end of input).
[[noreturn]] void quitEngine();

// Everything a game leaves behind cleared, the start position set up; the
// hash tables too with clearTables.
void newGameReset(bool clearTables);
// The same reset for a process that has not searched or reset since its start
// (a child, the master's first start): the cleared tables are left as loaded.
void freshProcessReset();
