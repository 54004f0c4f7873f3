// The system half of standard output, under the formatting of output.cpp.
// Used inside the platform layer only.
#pragma once

#include <cstddef>

// Writes all of text at once, unbuffered. When the reader has gone, ends the
// process quietly with exit code 0, as after "quit".
void writeOutputBytes(const char* text, size_t length);
