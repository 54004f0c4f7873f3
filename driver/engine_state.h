// The driver's own state: the command buffer, the restart request and the
// handlers of the command loop.
#pragma once

#include <cstdint>

#include "search/search_control.h"

extern int processorCount;

constexpr int CommandLineSize = 65536;
extern char commandLine[CommandLineSize];

// Thrown by an option change that needs the master's set-up run again (Hash,
// Threads, Large memory pages); caught by the start-up routine.
struct RestartRequested {};

// Handles the line in commandLine while no search runs or waits.
void processCommand();
// Handles the line in commandLine while a search runs or waits for "stop":
// only what may act under a search acts; resets and restarts are held.
void processSearchCommand();
void newGameReset(bool clearHash);
