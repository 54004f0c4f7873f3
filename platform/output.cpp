// Standard output without a buffer: every call leaves the process at once.
#include "platform/output.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace {

// A broken pipe must end the engine quietly, not kill it with SIGPIPE.
const bool brokenPipeIgnored = (std::signal(SIGPIPE, SIG_IGN), true);

void writeAll(const char* text, size_t length) {
    while (length > 0) {
        ssize_t written = write(STDOUT_FILENO, text, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Output that someone made non-blocking: wait until the reader catches up.
                pollfd out = {STDOUT_FILENO, POLLOUT, 0};
                poll(&out, 1, -1);
                continue;
            }
            // The reader is gone (EPIPE) or the descriptor is unusable: nobody
            // hears us any more, so end as after "quit".
            std::exit(0);
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

}  // namespace

void writeOutput(const char* format, ...) {
    (void)brokenPipeIgnored;
    char text[8192];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return;
    if (static_cast<size_t>(length) < sizeof text) {
        writeAll(text, static_cast<size_t>(length));
        return;
    }
    // Longer than any report line; not on a hot path.
    char* longText = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (longText == nullptr) return;
    va_start(args, format);
    std::vsnprintf(longText, static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    writeAll(longText, static_cast<size_t>(length));
    std::free(longText);
}
