// Own process identity: the id and the program path.
#include <windows.h>

#include "platform/process.h"

int ownProcessId() { return static_cast<int>(GetCurrentProcessId()); }

const char* programPath() {
    static char path[32768];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    path[length < sizeof path ? length : 0] = '\0';
    return path;
}
