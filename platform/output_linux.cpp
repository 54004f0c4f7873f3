// Standard output over write(2).
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

#include "platform/output_sink.h"

namespace {

// A broken pipe must end the engine quietly, not kill it with SIGPIPE.
const bool brokenPipeIgnored = (std::signal(SIGPIPE, SIG_IGN), true);

}  // namespace

void writeOutputBytes(const char* text, size_t length) {
    (void)brokenPipeIgnored;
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
