// Standard input read through the engine's own buffer, so that the poll sees
// every byte not yet handled.
#pragma once

#include <cstddef>

// Reads one line (without its line feed) into buffer, at most capacity-1
// characters; the rest of a longer line is consumed and dropped. The end of
// input ends a last line without a line feed too; false once nothing is left.
bool readLine(char* buffer, size_t capacity);

// True, without blocking, when a whole line (or the end of input) waits. Bytes of
// an unfinished line are taken into our buffer, so that reading never blocks after it.
bool inputWaiting();

// True when standard input is a terminal.
bool stdinIsConsole();
