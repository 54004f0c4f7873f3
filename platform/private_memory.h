// Memory that only this process uses, on transparent huge pages where the
// system allows them (fewer TLB misses for a large randomly probed table).
#pragma once

#include <cstddef>

// Zero-filled memory of the given size, aligned to a huge page, every page
// present (committed) unless present is false: then each page is given at its
// first use, or by commitPages (platform/memory_commit.h). nullptr on failure.
void* allocatePrivateMemory(size_t bytes, bool present = true);

// Returns memory from allocatePrivateMemory (the same size).
void releasePrivateMemory(void* address, size_t bytes);

// A table of this process's own that may be made present later: private memory
// as above, else zeroed aligned heap memory (plain pages). Ends the program,
// naming the table, when neither can be had.
void* allocateProcessTable(size_t bytes, const char* what);
