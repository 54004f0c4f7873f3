// File mappings by CreateFileMapping and MapViewOfFile; the file handle is
// closed at once, the mapping object and its view keep the file.
#include "platform/file_mapping.h"

#include <windows.h>

// Opens the file, wraps it in a mapping object and maps a view; each failing step closes what is
// still open, so false leaves the mapping empty. The old contents of the mapping are overwritten,
// not released, so a live one must go through unmapFile first.
bool mapFile(const char* path, FileMapping& mapping) {
    mapping = FileMapping{};
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // A file of length zero cannot be mapped, so it fails here.
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
        CloseHandle(file);
        return false;
    }
    HANDLE object = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    if (object == nullptr) return false;
    // Offset 0 and length 0 map the object from its start to its end, here the whole file.
    void* address = MapViewOfFile(object, FILE_MAP_READ, 0, 0, 0);
    if (address == nullptr) {
        CloseHandle(object);
        return false;
    }
    mapping.data = static_cast<const uint8_t*>(address);
    mapping.size = static_cast<uint64_t>(size.QuadPart);
    mapping.handle = object;
    return true;
}

void unmapFile(FileMapping& mapping) {
    if (mapping.data != nullptr) UnmapViewOfFile(mapping.data);
    if (mapping.handle != nullptr) CloseHandle(static_cast<HANDLE>(mapping.handle));
    // With the fields cleared, a second call releases nothing twice.
    mapping = FileMapping{};
}
