// The check sum the table generator appends to every file: 16 bytes after the
// last multiple of 64, a 128-bit CityHash-with-CRC over the hashes of the
// file's 16 MB chunks.
#pragma once

#include <cstdint>

// True when the file's bytes give the check sum it ends with; false when they
// do not, or the size leaves no room for one.
bool tableChecksumMatches(const uint8_t* data, uint64_t size);

// Files up to this size have their check sum verified when first mapped: any
// changed byte then refuses the file. Hashing runs at some 4 GB/s, so larger
// files (many of 6 and 7 pieces) rely on the checks of their header and
// blocks alone.
// Tests set 0 to reach those checks.
extern uint64_t tbChecksumLimit;
