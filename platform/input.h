// Standard input read through the engine's own buffer, so that the poll sees
// every byte not yet handled.
#pragma once

#include <cstddef>

// Reads one line (without its line feed) into buffer, at most capacity-1
// characters; the rest of a longer line is consumed and dropped. Returns false
// at end of input; a last line without a line feed is not returned.
bool readLine(char* buffer, size_t capacity);

// True, without blocking, when a whole line waits in our buffer, or when the pipe
// or terminal has bytes (or its end) to read.
bool inputWaiting();

// True when standard input is a terminal.
bool stdinIsConsole();
