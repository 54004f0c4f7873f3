// File mappings by mmap; the descriptor is closed at once, the mapping keeps the file.
#include "platform/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool mapFile(const char* path, FileMapping& mapping) {
    mapping = FileMapping{};
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    void* address = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (address == MAP_FAILED) return false;
    // Probes jump across the file: read-ahead would only fill the cache with pages never used.
    madvise(address, size, MADV_RANDOM);
    mapping.data = static_cast<const uint8_t*>(address);
    mapping.size = size;
    return true;
}

void unmapFile(FileMapping& mapping) {
    if (mapping.data != nullptr) munmap(const_cast<uint8_t*>(mapping.data), static_cast<size_t>(mapping.size));
    mapping = FileMapping{};
}
