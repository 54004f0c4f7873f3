// The system half of standard input, under the line reader of input.cpp.
// Used inside the platform layer only.
#pragma once

#include <cstddef>

// Blocks until bytes come; their count, or 0 at end of input (or on an error
// that makes the input unusable).
size_t readInputBytes(char* buffer, size_t capacity);

// True, without blocking, when the next read returns at once: bytes wait, or
// the input has ended.
bool inputBytesWaiting();
