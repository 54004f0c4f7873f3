// Own process identity: the id that names the shared objects, and the program path.
#include "platform/process.h"

#include <climits>
#include <unistd.h>

int masterProcessId = 0;
bool isChildProcess = false;

int ownProcessId() { return static_cast<int>(getpid()); }

const char* programPath() {
    static char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    path[length > 0 ? length : 0] = '\0';
    return path;
}
