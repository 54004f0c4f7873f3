// Named shared memory as paging-file backed file mappings. The object lives as
// long as some process holds a handle or a view of it, so the system frees it
// however the engine ends (the children's handles go with the job that ends
// them); a child opens it by its name. A name that already exists is never
// taken over: it may belong to another program, or to a stale engine.
#include "platform/shared_memory.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/large_pages_windows.h"
#include "platform/memory_commit.h"

namespace {

struct Mapping {
    void* address;
    HANDLE handle;
};

constexpr int MaxMappings = 16;
Mapping mappings[MaxMappings];

Mapping* freeMappingSlot() {
    for (Mapping& m : mappings)
        if (m.address == nullptr) return &m;
    return nullptr;
}

// A new paging-file backed mapping named name; nullptr when it cannot be made
// or the name exists already.
HANDLE createMapping(const char* name, size_t bytes, DWORD pageFlags) {
    HANDLE handle = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | pageFlags,
                                       static_cast<DWORD>(static_cast<uint64_t>(bytes) >> 32),
                                       static_cast<DWORD>(bytes), name);
    if (handle != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

// Maps all of the object; a paging-file mapping comes zero-filled.
void* mapView(HANDLE handle, DWORD access, Mapping* slot) {
    void* address = MapViewOfFile(handle, access, 0, 0, 0);
    if (address == nullptr) return nullptr;
    *slot = {address, handle};
    return address;
}

void* createWithLargePages(const char* name, size_t bytes, Mapping* slot) {
    const size_t page = usableLargePageSize();
    if (page == 0) return nullptr;
    size_t rounded = (bytes + page - 1) / page * page;
    HANDLE handle = createMapping(name, rounded, SEC_COMMIT | SEC_LARGE_PAGES);
    if (handle == nullptr) return nullptr;
    if (void* address = mapView(handle, FILE_MAP_ALL_ACCESS | FILE_MAP_LARGE_PAGES, slot)) return address;
    CloseHandle(handle);
    return nullptr;
}

}  // namespace

void* createSharedMemory(const char* name, size_t bytes, bool hugePages, bool* gotHugePages) {
    if (gotHugePages) *gotHugePages = false;
    Mapping* slot = freeMappingSlot();
    if (slot == nullptr || bytes == 0) return nullptr;
    if (hugePages) {
        if (void* address = createWithLargePages(name, bytes, slot)) {
            if (gotHugePages) *gotHugePages = true;
            return address;  // large pages are present from the start
        }
    }
    HANDLE handle = createMapping(name, bytes, SEC_COMMIT);
    if (handle == nullptr) return nullptr;
    if (void* address = mapView(handle, FILE_MAP_ALL_ACCESS, slot)) {
        commitPages(address, bytes);
        return address;
    }
    CloseHandle(handle);
    return nullptr;
}

void* createSharedMemoryOnFirstUse(const char* name, size_t bytes) {
    Mapping* slot = freeMappingSlot();
    if (slot == nullptr || bytes == 0) return nullptr;
    // Committed all the same: the system charges it now and backs each page at its first touch.
    HANDLE handle = createMapping(name, bytes, SEC_COMMIT);
    if (handle == nullptr) return nullptr;
    if (void* address = mapView(handle, FILE_MAP_ALL_ACCESS, slot)) return address;
    CloseHandle(handle);
    return nullptr;
}

void* openSharedMemory(const char* name, size_t bytes, bool present) {
    Mapping* slot = freeMappingSlot();
    if (slot == nullptr || bytes == 0) return nullptr;
    HANDLE handle = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (handle == nullptr) return nullptr;
    // A large-page object is mapped with large pages, an ordinary one without.
    void* address = mapView(handle, FILE_MAP_ALL_ACCESS, slot);
    if (address == nullptr) address = mapView(handle, FILE_MAP_ALL_ACCESS | FILE_MAP_LARGE_PAGES, slot);
    if (address == nullptr) {
        CloseHandle(handle);
        return nullptr;
    }
    // The view spans the whole object: smaller than asked means another object.
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(address, &region, sizeof region) == 0 || region.RegionSize < bytes) {
        releaseSharedMemory(address, bytes);
        return nullptr;
    }
    if (present) commitPages(address, bytes);
    return address;
}

void releaseSharedMemory(void* address, size_t bytes) {
    (void)bytes;  // the view is the whole object
    if (address == nullptr) return;
    for (Mapping& m : mappings)
        if (m.address == address) {
            UnmapViewOfFile(m.address);
            CloseHandle(m.handle);
            m = {nullptr, nullptr};
            return;
        }
}

void fatalError(const char* what) {
    DWORD error = GetLastError();
    char reason[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                   sizeof reason, nullptr);
    std::fprintf(stderr, "%s: error %lu %s\n", what, static_cast<unsigned long>(error), reason);
    std::exit(1);
}
