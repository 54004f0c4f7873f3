// Child processes on Windows: CreateProcess of the program's own file, each
// child in a job object that kills it when the job's last handle closes. The
// master holds the only handle, so however the master ends (quit, a crash,
// TerminateProcess) the system ends every child and, with their handles, frees
// every mapping. A child inherits no handle but the null device as its
// standard streams, has no console, and opens the mappings by name. The engine's process ids
// are the handles the callers see; the process handles stay in here.
#include "platform/child_process.h"

#include <windows.h>

#include <cwchar>

namespace {

struct Child {
    DWORD id;
    HANDLE process;
};

constexpr int MaxChildren = 64;
Child started[MaxChildren];

Child* childWithId(DWORD id) {
    for (Child& c : started)
        if (c.process != nullptr && c.id == id) return &c;
    return nullptr;
}

Child* freeChildSlot() {
    for (Child& c : started)
        if (c.process == nullptr) return &c;
    return nullptr;
}

// The job of the children, made at the first launch; nullptr when the system
// refuses one (the children then still end by watching their master).
HANDLE childJob() {
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (made == nullptr) return made;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(made);
            return HANDLE(nullptr);
        }
        // The master joins the job too, so that a child is in it from its
        // creation: a master ended between a child's creation and its
        // assignment below would otherwise leave it suspended outside any job
        // for ever. Where the system refuses (a job that allows no nesting),
        // each child is still assigned before it runs.
        AssignProcessToJobObject(made, GetCurrentProcess());
        return made;
    }();
    return job;
}

// In a child: the master's process, watched by parentIs.
HANDLE masterProcess = nullptr;

}  // namespace

ProcessHandle startChildProcess(const char* const* arguments, int argumentCount, int* errorCode) {
    Child* slot = freeChildSlot();
    if (slot == nullptr) {
        if (errorCode) *errorCode = ERROR_TOO_MANY_OPEN_FILES;
        return NoProcess;
    }
    // The program's own file, by its wide name so that any path works.
    static wchar_t path[32768];
    DWORD length = GetModuleFileNameW(nullptr, path, 32768);
    if (length == 0 || length >= 32768) {
        if (errorCode) *errorCode = static_cast<int>(GetLastError());
        return NoProcess;
    }
    static wchar_t commandLine[32768 + 512];
    int used = std::swprintf(commandLine, 32768 + 512, L"\"%ls\"", path);
    for (int i = 0; i < argumentCount && used > 0; ++i)
        used += std::swprintf(commandLine + used, 32768 + 512 - used, L" %hs", arguments[i]);

    // The null device as standard input, output and error: the one set of
    // handles the child inherits, named in the attribute list.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = startup.StartupInfo.hStdOutput = startup.StartupInfo.hStdError =
        nul != INVALID_HANDLE_VALUE ? nul : nullptr;
    alignas(16) static unsigned char attributeSpace[256];
    SIZE_T attributeBytes = sizeof attributeSpace;
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeSpace);
    bool handleList = nul != INVALID_HANDLE_VALUE &&
                      InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes) &&
                      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &nul, sizeof nul,
                                                nullptr, nullptr);
    if (handleList) startup.lpAttributeList = attributes;

    // Suspended until it is in the job, so that not one instruction runs outside
    // it. Detached: no console at all, so no hidden console host per child.
    const DWORD flags = DETACHED_PROCESS | CREATE_SUSPENDED | (handleList ? EXTENDED_STARTUPINFO_PRESENT : 0);
    PROCESS_INFORMATION child = {};
    BOOL ok = CreateProcessW(path, commandLine, nullptr, nullptr, handleList ? TRUE : FALSE, flags, nullptr, nullptr,
                             &startup.StartupInfo, &child);
    DWORD error = GetLastError();
    if (handleList) DeleteProcThreadAttributeList(attributes);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!ok) {
        if (errorCode) *errorCode = static_cast<int>(error);
        return NoProcess;
    }
    if (HANDLE job = childJob()) AssignProcessToJobObject(job, child.hProcess);
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);
    *slot = {child.dwProcessId, child.hProcess};
    return child.dwProcessId;
}

void killChildProcess(ProcessHandle process) {
    if (process == NoProcess) return;
    if (Child* child = childWithId(static_cast<DWORD>(process))) TerminateProcess(child->process, 0);
}

void endChildProcess(ProcessHandle process) {
    if (process == NoProcess) return;
    Child* child = childWithId(static_cast<DWORD>(process));
    if (child == nullptr) return;  // not started here
    TerminateProcess(child->process, 0);
    WaitForSingleObject(child->process, INFINITE);
    CloseHandle(child->process);
    *child = {0, nullptr};
}

bool processRunning(int processId) {
    if (processId <= 0) return false;
    if (static_cast<DWORD>(processId) == GetCurrentProcessId()) return true;
    // A child of ours by its handle: its id cannot be reused while we hold it.
    if (Child* child = childWithId(static_cast<DWORD>(processId)))
        return WaitForSingleObject(child->process, 0) == WAIT_TIMEOUT;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // exists, but not ours to see
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

void endWithParent(int masterId) {
    // The master's job ends this process with it; the handle lets the work
    // loop see a master that is gone all the same (a job the system refused).
    masterProcess = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(masterId));
    if (!parentIs(masterId)) ExitProcess(0);
}

bool parentIs(int masterId) {
    (void)masterId;  // the handle opened in endWithParent names it
    return masterProcess != nullptr && WaitForSingleObject(masterProcess, 0) == WAIT_TIMEOUT;
}
