// Pages made present with one system call where the kernel has it (5.14 on),
// else by a write to each page; the free memory as the kernel estimates it.
#include "platform/memory_commit.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// An atomic add of zero writes the page but keeps whatever another process stored.
void touchEachPage(void* base, size_t bytes) {
    auto* const bytesOf = static_cast<unsigned char*>(base);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t offset = 0; offset < bytes; offset += page) __atomic_fetch_or(bytesOf + offset, 0, __ATOMIC_RELAXED);
}

}  // namespace

bool commitPages(void* base, size_t bytes) {
    if (bytes == 0) return true;
    if (madvise(base, bytes, MADV_POPULATE_WRITE) == 0) return true;
    if (errno != EINVAL) return false;  // out of memory, or a mapping the system cannot back
    touchEachPage(base, bytes);         // an older kernel
    return true;
}

bool memoryAvailable(size_t bytes) {
    // "MemAvailable: N kB": free memory plus what the kernel can reclaim without swapping.
    FILE* info = std::fopen("/proc/meminfo", "r");
    if (info == nullptr) return true;  // no estimate: leave it to the system
    char line[128];
    unsigned long long kilobytes = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, info))
        found = std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
    std::fclose(info);
    return !found || bytes / 1024 <= kilobytes;
}
