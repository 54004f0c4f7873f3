// Named shared memory as anonymous memory files (memfd) carrying the object's
// name. Why memfd: the memory lives exactly as long as some process holds its
// descriptor or a mapping, so nothing is ever left behind in /dev/shm, however
// the engine ends (quit, end of input, SIGTERM, SIGKILL); no other user can open
// or pre-create it; and a new object never reuses an existing one by name. The
// descriptor is left open and inheritable (no close-on-exec), so the child
// processes the master starts find it by its name among their descriptors.
#include "platform/shared_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/memory_commit.h"
#include "platform/memory_files_linux.h"

namespace {

struct Mapping {
    void* address;
    size_t bytes;  // length of the mapping (may exceed the asked size on huge pages)
    int descriptor;
};

constexpr int MaxMappings = 16;
Mapping mappings[MaxMappings];

Mapping* freeMappingSlot() {
    for (Mapping& m : mappings)
        if (m.address == nullptr) return &m;
    return nullptr;
}

// The engine's memory files open in this process, as far as they have been
// looked for. A child opens the files it inherited one after another, and a
// directory read of /proc/self/fd costs several system calls and a link read
// per descriptor; so the files seen are kept until this file opens or closes
// a descriptor, the only changes to the set (no other part of the engine
// makes memory files).
struct OpenFile {
    int descriptor;
    char link[128];  // "/memfd:NAME (deleted)"
};
OpenFile openFiles[2 * MaxMappings];
int openFileCount = 0;
// The next descriptor where the files handed over to a child may lie, and
// whether that run has ended (at a descriptor that is not one of them).
int nextHandedOver = FirstMemoryFileDescriptor;
bool handedOverEnded = false;
bool openFilesComplete = false;  // from a read of the whole directory

void forgetOpenFiles() {
    openFileCount = 0;
    nextHandedOver = FirstMemoryFileDescriptor;
    handedOverEnded = false;
    openFilesComplete = false;
}

// Records the descriptor if it is one of the engine's memory files; returns
// its entry, or nullptr.
const OpenFile* noteIfMemoryFile(int fd) {
    char link[64], target[256];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof openFiles[0].link) return nullptr;
    target[length] = '\0';
    if (std::strncmp(target, "/memfd:TOLM_", 12) != 0) return nullptr;
    if (openFileCount == static_cast<int>(std::size(openFiles))) return nullptr;
    OpenFile& file = openFiles[openFileCount++];
    file.descriptor = fd;
    std::memcpy(file.link, target, static_cast<size_t>(length) + 1);
    return &file;
}

// Every descriptor of the process, read from the directory.
void scanOpenFiles() {
    openFileCount = 0;
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) return;
    const int own = dirfd(directory);
    while (dirent* entry = readdir(directory)) {
        char* end;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || end == entry->d_name || fd == own) continue;
        noteIfMemoryFile(static_cast<int>(fd));
    }
    closedir(directory);
}

// The descriptor of the memory file named name open in this process, or -1.
// Its link in /proc/self/fd reads "/memfd:NAME (deleted)". Looked for among
// the files seen, then on along the run where a child has them, one link read
// a descriptor, and only then in the whole directory.
int findDescriptor(const char* name) {
    char expected[256];
    std::snprintf(expected, sizeof expected, "/memfd:%s (deleted)", name);
    for (int i = 0; i < openFileCount; ++i)
        if (std::strcmp(openFiles[i].link, expected) == 0) return openFiles[i].descriptor;
    if (openFilesComplete) return -1;
    while (!handedOverEnded) {
        const OpenFile* file = noteIfMemoryFile(nextHandedOver++);
        if (file == nullptr) handedOverEnded = true;
        else if (std::strcmp(file->link, expected) == 0) return file->descriptor;
    }
    scanOpenFiles();
    openFilesComplete = true;
    for (int i = 0; i < openFileCount; ++i)
        if (std::strcmp(openFiles[i].link, expected) == 0) return openFiles[i].descriptor;
    return -1;
}

}  // namespace

int memoryFileDescriptors(int* descriptors, int capacity) {
    int count = 0;
    for (const Mapping& m : mappings) {
        if (m.address == nullptr) continue;
        bool seen = false;
        for (int i = 0; i < count; ++i) seen = seen || descriptors[i] == m.descriptor;
        if (!seen && count < capacity) descriptors[count++] = m.descriptor;
    }
    std::sort(descriptors, descriptors + count);
    return count;
}

namespace {

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

constexpr size_t TransparentHugePage = size_t(2) << 20;

// A mapping of the file that starts on a huge-page boundary, so that each
// whole huge page of the file can be mapped as one, in every process that maps
// it: a larger reservation, trimmed down to it.
void* mapOnHugePageBoundary(int descriptor, size_t bytes) {
    const size_t reserved = bytes + TransparentHugePage;
    void* reservation = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reservation == MAP_FAILED) return MAP_FAILED;
    const uintptr_t start = reinterpret_cast<uintptr_t>(reservation);
    const uintptr_t aligned = (start + TransparentHugePage - 1) & ~uintptr_t(TransparentHugePage - 1);
    void* address =
        mmap(reinterpret_cast<void*>(aligned), bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, descriptor, 0);
    if (address == MAP_FAILED) {
        munmap(reservation, reserved);
        return MAP_FAILED;
    }
    if (aligned > start) munmap(reservation, aligned - start);
    // The mapping covers whole pages: the rest of the reservation starts at the next page.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t mappedEnd = (aligned + bytes + page - 1) & ~(page - 1);
    const uintptr_t end = start + reserved;
    if (end > mappedEnd) munmap(reinterpret_cast<void*>(mappedEnd), end - mappedEnd);
    return address;
}

// The new file's whole huge pages made at once, where the kernel collapses on
// request (6.1 on): shared memory is otherwise on huge pages only where the
// system setting for it allows them, usually not. The request needs a page
// present in each: one byte of each is written (a fresh file holds zeros; the
// atomic or keeps them). Refused, the pages stay small and are made below.
void collapseToHugePages(void* address, size_t bytes) {
    const size_t whole = bytes & ~(TransparentHugePage - 1);
    if (whole == 0) return;
    auto* const base = static_cast<unsigned char*>(address);
    for (size_t offset = 0; offset < whole; offset += TransparentHugePage)
        __atomic_fetch_or(base + offset, 0, __ATOMIC_RELAXED);
    madvise(address, whole, MADV_COLLAPSE);
}

// Maps the memory file and makes all of its pages present. A memory file
// reserves nothing: a page the system cannot back would otherwise fail at its
// first use, in the middle of a search.
// adviseHuge (a new file only) asks for transparent huge pages first; commit
// false leaves each page to its first use.
void* mapDescriptor(int descriptor, size_t bytes, Mapping* slot, bool adviseHuge = false, bool commit = true) {
    void* address = bytes >= TransparentHugePage
                        ? mapOnHugePageBoundary(descriptor, bytes)
                        : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (address == MAP_FAILED) return nullptr;
    if (adviseHuge) {
        madvise(address, bytes, MADV_HUGEPAGE);
        collapseToHugePages(address, bytes);
    }
    if (commit && !commitPages(address, bytes)) {
        munmap(address, bytes);
        return nullptr;
    }
    *slot = {address, bytes, descriptor};
    return address;
}

size_t hugePageSize() {
    // Default huge page size from /proc/meminfo ("Hugepagesize:    2048 kB").
    size_t size = 2 * 1024 * 1024;
    if (FILE* info = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        unsigned long kilobytes;
        while (std::fgets(line, sizeof line, info))
            if (std::sscanf(line, "Hugepagesize: %lu kB", &kilobytes) == 1) size = kilobytes * 1024;
        std::fclose(info);
    }
    return size;
}

}  // namespace

void* createSharedMemory(const char* name, size_t bytes, bool hugePages, bool* gotHugePages) {
    if (gotHugePages) *gotHugePages = false;
    Mapping* slot = freeMappingSlot();
    if (slot == nullptr || bytes == 0 || findDescriptor(name) >= 0) return nullptr;
    if (hugePages) {
        size_t page = hugePageSize();
        size_t rounded = (bytes + page - 1) / page * page;
        forgetOpenFiles();
        int descriptor = memfd_create(name, MFD_HUGETLB);
        if (descriptor >= 0) {
            if (ftruncate(descriptor, static_cast<off_t>(rounded)) == 0) {
                if (void* address = mapDescriptor(descriptor, rounded, slot)) {
                    if (gotHugePages) *gotHugePages = true;
                    return address;  // a fresh memory file is zero-filled
                }
            }
            close(descriptor);
        }
    }
    forgetOpenFiles();
    int descriptor = memfd_create(name, 0);
    if (descriptor < 0) return nullptr;
    if (ftruncate(descriptor, static_cast<off_t>(bytes)) != 0) {
        close(descriptor);
        return nullptr;
    }
    // Transparent huge pages whatever was asked: they need no pool or
    // privilege, and a page made present as one huge page costs a fraction of
    // 512 small ones (the start-up's largest cost).
    void* address = mapDescriptor(descriptor, bytes, slot, true);
    if (address == nullptr) close(descriptor);
    return address;
}

void* createSharedMemoryOnFirstUse(const char* name, size_t bytes) {
    Mapping* slot = freeMappingSlot();
    if (slot == nullptr || bytes == 0 || findDescriptor(name) >= 0) return nullptr;
    forgetOpenFiles();
    int descriptor = memfd_create(name, 0);
    if (descriptor < 0) return nullptr;
    void* address = nullptr;
    if (ftruncate(descriptor, static_cast<off_t>(bytes)) == 0) address = mapDescriptor(descriptor, bytes, slot, false, false);
    if (address == nullptr) close(descriptor);
    return address;
}

void* openSharedMemory(const char* name, size_t bytes, bool present) {
    Mapping* slot = freeMappingSlot();
    if (slot == nullptr || bytes == 0) return nullptr;
    int descriptor = findDescriptor(name);
    if (descriptor < 0) return nullptr;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || static_cast<size_t>(status.st_size) < bytes) return nullptr;
    for (const Mapping& m : mappings)
        if (m.address != nullptr && m.descriptor == descriptor) {
            // Opened twice in one process: share the descriptor, don't close it twice.
            forgetOpenFiles();
            descriptor = dup(descriptor);
            if (descriptor < 0) return nullptr;
            break;
        }
    void* address = mapDescriptor(descriptor, bytes, slot, false, present);
    return address;
}

void releaseSharedMemory(void* address, size_t bytes) {
    (void)bytes;  // the recorded length is used: it may be rounded up to huge pages
    if (address == nullptr) return;
    for (Mapping& m : mappings)
        if (m.address == address) {
            munmap(m.address, m.bytes);
            forgetOpenFiles();
            close(m.descriptor);
            m = {nullptr, 0, -1};
            return;
        }
}

void fatalError(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
    std::exit(1);
}
