// Options and driver flags shared by the command loop, the go command and the search.
#pragma once

#include <cstdint>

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
extern int processorCount;

extern bool searching;
extern bool stopRequested;
extern bool noTimeLimit;
extern bool printing;
extern bool inputPolling;

constexpr int CommandLineSize = 65536;
extern char commandLine[CommandLineSize];

// Thrown by abortSearch and caught by the root search: the search has to end now.
struct SearchAborted {};
// Thrown by an option change that needs the master's set-up run again (Hash,
// Threads, Large memory pages); caught by the start-up routine.
struct RestartRequested {};

// Handles the line in commandLine (from the idle loop or the input poll).
void processCommand();
void newGameReset(bool clearHash);
