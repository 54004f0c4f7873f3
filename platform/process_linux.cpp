// Own process identity: the id and the program path.
#include <climits>
#include <unistd.h>

#include "platform/process.h"

int ownProcessId() { return static_cast<int>(getpid()); }

const char* programPath() {
    // Read once: the master asks at every launch of a child.
    static char path[PATH_MAX];
    static bool known = false;
    if (!known) {
        ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        path[length > 0 ? length : 0] = '\0';
        known = true;
    }
    return path;
}
