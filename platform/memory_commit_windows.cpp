// Committed memory (the mappings and allocations are made committed) still
// gets its physical pages at first touch: each page is written once here.
#include "platform/memory_commit.h"

#include <windows.h>

bool commitPages(void* base, size_t bytes) {
    auto* const bytesOf = static_cast<unsigned char*>(base);
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize ? system.dwPageSize : 4096;
    // An atomic add of zero writes the page but keeps whatever another process stored.
    for (size_t offset = 0; offset < bytes; offset += page) __atomic_fetch_or(bytesOf + offset, 0, __ATOMIC_RELAXED);
    return true;
}

bool memoryAvailable(size_t bytes) {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return true;  // no estimate: leave it to the system
    return bytes <= status.ullAvailPhys;
}
