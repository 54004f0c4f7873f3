// Standard output without a buffer: every call leaves the process at once.
#include "platform/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/output_sink.h"

void writeOutput(const char* format, ...) {
    char text[8192];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return;
    if (static_cast<size_t>(length) < sizeof text) {
        writeOutputBytes(text, static_cast<size_t>(length));
        return;
    }
    // Longer than any report line; not on a hot path.
    char* longText = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (longText == nullptr) return;
    va_start(args, format);
    std::vsnprintf(longText, static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    writeOutputBytes(longText, static_cast<size_t>(length));
    std::free(longText);
}
