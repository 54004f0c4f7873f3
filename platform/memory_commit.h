// Committing memory up front: a page's first use costs the system a fault and
// the page's clearing, which must not fall inside a timed search.
#pragma once

#include <cstddef>

// Makes every page of [base, base + bytes) present and writable in this
// process without changing a byte (other processes may be writing the same
// shared memory). False when the system cannot back it all.
bool commitPages(void* base, size_t bytes);

// Whether the system can hold bytes more in physical memory now, without
// paging out or ending some process for want of memory.
bool memoryAvailable(size_t bytes);
