// The fallback for a process's own tables when huge-page-aligned memory is refused.
#include <cstring>
#include <new>

#include "platform/private_memory.h"
#include "platform/shared_memory.h"

void* allocateProcessTable(size_t bytes, const char* what) {
    if (void* memory = allocatePrivateMemory(bytes, false)) return memory;
    // Aligned new rather than aligned_alloc, which not every C library has.
    void* memory = ::operator new(bytes, std::align_val_t(64), std::nothrow);
    if (!memory) fatalError(what);
    std::memset(memory, 0, bytes);
    return memory;
}
