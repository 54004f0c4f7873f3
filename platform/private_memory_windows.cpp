// Private memory from VirtualAlloc: on large pages when the process may use
// them (Windows has no transparent huge pages), else on ordinary pages; both
// come zero-filled. The large-page block is rounded up to whole large pages.
#include "platform/private_memory.h"

#include <windows.h>

#include "platform/large_pages_windows.h"
#include "platform/memory_commit.h"

void* allocatePrivateMemory(size_t bytes, bool present) {
    if (bytes == 0) return nullptr;
    if (const size_t page = usableLargePageSize()) {
        const size_t rounded = (bytes + page - 1) / page * page;
        if (void* address = VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE))
            return address;
    }
    void* address = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (address != nullptr && present) commitPages(address, bytes);  // committed, yet given pages only at first touch
    return address;
}

void releasePrivateMemory(void* address, size_t bytes) {
    (void)bytes;  // a whole reservation is released at once
    if (address != nullptr) VirtualFree(address, 0, MEM_RELEASE);
}
