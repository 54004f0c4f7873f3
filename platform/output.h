// Unbuffered standard output: every call writes its whole text at once.
#pragma once

// printf-style; the text is written with one system call loop and never buffered.
// When the reader has closed the pipe the engine ends quietly with exit code 0.
void writeOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
