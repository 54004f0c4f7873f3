// The number of processors this process may use.
#include "platform/cpu.h"

#include <windows.h>

int logicalProcessorCount() {
    // The affinity mask, not the machine's total, is what this process can run on.
    DWORD_PTR processMask = 0, systemMask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0)
        return __builtin_popcountll(processMask);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}
