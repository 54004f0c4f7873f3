// Large pages need the lock-memory privilege in the process's token: the user
// must hold the right ("Lock pages in memory"), and the process enables it.
#include "platform/large_pages_windows.h"

#include <windows.h>

namespace {

bool enableLockMemoryPrivilege() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled = LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
                   AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                   GetLastError() == ERROR_SUCCESS;  // not ERROR_NOT_ALL_ASSIGNED: the user lacks the right
    CloseHandle(token);
    return enabled;
}

}  // namespace

size_t usableLargePageSize() {
    static const size_t size = enableLockMemoryPrivilege() ? GetLargePageMinimum() : 0;
    return size;
}
