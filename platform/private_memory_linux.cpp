// Private anonymous mappings advised for transparent huge pages. Shared memory
// files get huge pages only where the system enables them for shared memory
// (often not), so a table no other process opens is better kept here.
#include "platform/private_memory.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/memory_commit.h"

namespace {

constexpr size_t HugePageBytes = size_t(2) << 20;

size_t roundedUp(size_t bytes) { return (bytes + HugePageBytes - 1) & ~(HugePageBytes - 1); }

}  // namespace

void* allocatePrivateMemory(size_t bytes, bool present) {
    if (bytes == 0) return nullptr;
    const size_t size = roundedUp(bytes);
    // Over-allocate by one huge page and trim, so the block starts on a huge-page boundary.
    void* raw = mmap(nullptr, size + HugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + HugePageBytes - 1) & ~uintptr_t(HugePageBytes - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t end = start + size + HugePageBytes;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* address = reinterpret_cast<void*>(aligned);
    madvise(address, size, MADV_HUGEPAGE);  // a hint: without it the table still works
    if (present && !commitPages(address, size)) {
        munmap(address, size);
        return nullptr;
    }
    return address;
}

void releasePrivateMemory(void* address, size_t bytes) {
    if (address != nullptr) munmap(address, roundedUp(bytes));
}
