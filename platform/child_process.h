// Starting, watching and ending the helper processes of the parallel search.
#pragma once

#include <cstdint>

// A started process: its id on this system (a handle where the system has them).
using ProcessHandle = int64_t;
constexpr ProcessHandle NoProcess = 0;

// Starts the running program's own file (the same build, even when the file
// has been replaced since) with the given arguments (argument 0 excluded), standard input, output and error on the null device, and no
// descriptor of this process except the engine's shared mappings. Returns the
// handle, or NoProcess with *errorCode set to the system's error number.
ProcessHandle startChildProcess(const char* const* arguments, int argumentCount, int* errorCode);

// Tells a started process to end at once, without waiting; NoProcess is ignored.
// Ending several: tell each first, then wait for each, so that they end together.
void killChildProcess(ProcessHandle process);
// Ends a started process at once and waits for it; NoProcess is ignored.
void endChildProcess(ProcessHandle process);
// Tells a started process to end at once without waiting for it (endChildProcess
// then waits): several processes told first end side by side rather than one
// after another. NoProcess is ignored.
void killChildProcess(ProcessHandle process);

// True while the process with this id runs (a process that has ended but is
// not yet reaped counts as ended). Costs a system call: for slow paths only.
bool processRunning(int processId);

// In a child: the system kills this process when its parent ends, and it ends
// at once if the parent (expected to be masterId) is already gone.
void endWithParent(int masterId);
// True while the parent is still masterId.
bool parentIs(int masterId);
