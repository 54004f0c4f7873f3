// Own process identity.
#pragma once

// The process id that names every shared object of this engine instance
// (the master's own id; in a child the id it was given).
extern int masterProcessId;

int ownProcessId();
// Full path of the running program, for starting copies of it.
const char* programPath();

// True in a helper process of the parallel search (started with "child <pid> <slot>").
extern bool isChildProcess;
