// Read-only mappings of whole files (the endgame tables): the page cache
// shares their bytes between every process that maps the same file.
#pragma once

#include <cstdint>

struct FileMapping {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    void* handle = nullptr;  // the system's mapping object where it has one
};

// Maps the whole file read-only; false (and mapping left empty) when the file
// cannot be opened or mapped, or is empty.
bool mapFile(const char* path, FileMapping& mapping);

// Unmaps a mapping made by mapFile; an empty mapping is left alone.
void unmapFile(FileMapping& mapping);
