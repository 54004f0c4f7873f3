// Named shared memory that disappears with the last process using it.
#pragma once

#include <cstddef>

// Creates a new mapping of the given size named name (the caller passes the
// full name, e.g. "TOLM_HASH_1234"), zero-filled, and maps all of it with
// every page present: no later first use of a page costs a fault.
// hugePages asks for explicit huge pages (a reserved pool or a privilege);
// *gotHugePages (if given) tells whether they were really obtained. Without
// them, Linux still makes transparent huge pages of it where it can.
// Returns nullptr on failure.
void* createSharedMemory(const char* name, size_t bytes, bool hugePages = false, bool* gotHugePages = nullptr);

// As createSharedMemory on normal pages, but each page is given at its first
// use: for memory of which little is ever used (commitPages, of
// platform/memory_commit.h, makes it present where all of it will be).
void* createSharedMemoryOnFirstUse(const char* name, size_t bytes);

// Maps an existing mapping of this engine by name (in a child process), every
// page present unless present is false: then each page is mapped at its first
// use. nullptr on failure.
void* openSharedMemory(const char* name, size_t bytes, bool present = true);

// Unmaps and forgets a mapping made by one of the calls above.
void releaseSharedMemory(void* address, size_t bytes);

// Prints "<what>: <reason>" on standard error and exits with a non-zero code.
[[noreturn]] void fatalError(const char* what);
