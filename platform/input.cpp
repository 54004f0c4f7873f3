// Standard input through one buffer of our own: the poll and the line reader
// see the same bytes, with no stdio buffer hiding any between them.
#include "platform/input.h"

#include <cstring>

#include "platform/input_source.h"

namespace {

char inputBuffer[65536];
size_t inputStart = 0;  // first byte not yet handed out
size_t inputEnd = 0;    // end of the bytes read

bool inputEnded = false;  // a read met the end: a terminal would block on the next one

// Reads more bytes into the (empty) buffer; false at end of input.
bool fillBuffer() {
    inputStart = inputEnd = 0;
    if (!inputEnded) inputEnd = readInputBytes(inputBuffer, sizeof inputBuffer);
    inputEnded = inputEnd == 0;
    return !inputEnded;
}

// Ends the line at length, without the CR of a CR LF ending.
void endLine(char* buffer, size_t length) {
    if (length > 0 && buffer[length - 1] == '\r') --length;
    buffer[length] = '\0';
}

}  // namespace

bool readLine(char* buffer, size_t capacity) {
    if (capacity == 0) return false;
    size_t length = 0;
    bool started = false;  // bytes of this line were met, kept or dropped
    for (;;) {
        const char* start = inputBuffer + inputStart;
        size_t available = inputEnd - inputStart;
        const char* lineFeed = static_cast<const char*>(std::memchr(start, '\n', available));
        size_t chunk = lineFeed ? static_cast<size_t>(lineFeed - start) : available;
        size_t room = capacity - 1 - length;
        size_t kept = chunk < room ? chunk : room;  // the rest of a long line is dropped
        std::memcpy(buffer + length, start, kept);
        length += kept;
        if (lineFeed) {
            inputStart += chunk + 1;
            endLine(buffer, length);
            return true;
        }
        started = started || chunk > 0;
        inputStart = inputEnd;
        if (!fillBuffer()) {
            // The end of input also ends a last line that has no line feed.
            if (started) endLine(buffer, length);
            else buffer[0] = '\0';
            return started;
        }
    }
}

bool inputWaiting() {
    for (;;) {
        if (std::memchr(inputBuffer + inputStart, '\n', inputEnd - inputStart)) return true;
        // End of input counts as waiting, so that the reader sees it and ends the engine.
        if (inputEnded) return true;
        if (!inputBytesWaiting()) return false;
        // The bytes that wait may be half a line, whose reading would block until
        // its end comes: take them in, and count only a whole line as waiting.
        std::memmove(inputBuffer, inputBuffer + inputStart, inputEnd - inputStart);
        inputEnd -= inputStart;
        inputStart = 0;
        // A line longer than the buffer: the reader keeps its start and drops the rest.
        if (inputEnd == sizeof inputBuffer) return true;
        size_t got = readInputBytes(inputBuffer + inputEnd, sizeof inputBuffer - inputEnd);
        inputEnded = got == 0;
        inputEnd += got;
    }
}
