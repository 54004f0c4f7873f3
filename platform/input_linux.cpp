// Standard input over read(2), tested with poll(2).
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/input.h"
#include "platform/input_source.h"

size_t readInputBytes(char* buffer, size_t capacity) {
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, capacity);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Input that someone made non-blocking: wait for it as a blocking read would.
            pollfd input = {STDIN_FILENO, POLLIN, 0};
            poll(&input, 1, -1);
            continue;
        }
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
}

bool inputBytesWaiting() {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool stdinIsConsole() { return isatty(STDIN_FILENO) == 1; }
