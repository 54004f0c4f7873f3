// Child processes on Linux: posix_spawn of /proc/self/exe with the null device
// as standard streams, a parent-death signal, and liveness from /proc.
#include "platform/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/memory_files_linux.h"
#include "platform/process.h"

extern char** environ;

namespace {

// Every descriptor above the standard three that is not one of the engine's
// memory files is closed in the child: it must not keep a GUI's pipe open.
void closeForeignDescriptors(posix_spawn_file_actions_t* actions) {
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) return;
    const int own = dirfd(directory);
    while (dirent* entry = readdir(directory)) {
        char* end;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || end == entry->d_name || fd <= 2 || fd == own) continue;
        char link[64], target[256];
        std::snprintf(link, sizeof link, "/proc/self/fd/%ld", fd);
        ssize_t length = readlink(link, target, sizeof target - 1);
        target[length > 0 ? length : 0] = '\0';
        if (std::strncmp(target, "/memfd:TOLM_", 12) == 0) continue;
        posix_spawn_file_actions_addclose(actions, static_cast<int>(fd));
    }
    closedir(directory);
}

// The null device, opened once for every child's standard streams.
int nullDevice() {
    static const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    return fd;
}

// The engine's memory files handed over at FirstMemoryFileDescriptor on, in
// ascending order, and every other descriptor above the standard three closed.
// Each file moves down, if at all, onto a descriptor that is neither a file
// still to move nor one moved already. False (nothing added) where a file
// lies below FirstMemoryFileDescriptor, or where the C library cannot close
// every descriptor from one on (before glibc 2.34).
bool handOverMemoryFiles(posix_spawn_file_actions_t* actions) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    int files[64];
    const int count = memoryFileDescriptors(files, 64);
    if (count > 0 && files[0] < FirstMemoryFileDescriptor) return false;
    for (int i = 0; i < count; ++i)
        if (files[i] != FirstMemoryFileDescriptor + i)
            posix_spawn_file_actions_adddup2(actions, files[i], FirstMemoryFileDescriptor + i);
    posix_spawn_file_actions_addclosefrom_np(actions, FirstMemoryFileDescriptor + count);
    return true;
#else
    (void)actions;
    return false;
#endif
}

}  // namespace

ProcessHandle startChildProcess(const char* const* arguments, int argumentCount, int* errorCode) {
    const char* path = programPath();
    char* argv[16];
    if (argumentCount > 14) argumentCount = 14;
    argv[0] = const_cast<char*>(path);
    for (int i = 0; i < argumentCount; ++i) argv[i + 1] = const_cast<char*>(arguments[i]);
    argv[argumentCount + 1] = nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    const int null = nullDevice();
    for (int fd = 0; fd <= 2; ++fd) {
        if (null >= 0) posix_spawn_file_actions_adddup2(&actions, null, fd);
        else posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    if (!handOverMemoryFiles(&actions)) closeForeignDescriptors(&actions);
    // Default signal handling and an empty mask, whatever the master inherited.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The running program's own file, even if it has been replaced or removed
    // meanwhile: the children are always the same build as the master.
    pid_t pid = 0;
    int result = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        if (errorCode) *errorCode = result;
        return NoProcess;
    }
    return pid;
}

void killChildProcess(ProcessHandle process) {
    if (process == NoProcess) return;
    const pid_t pid = static_cast<pid_t>(process);
    // A killed process must still be scheduled to exit: at idle priority on a
    // busy machine that can take long. Back at normal priority (where the
    // system lets us) it goes at once.
    const sched_param normal{};
    sched_setscheduler(pid, SCHED_OTHER, &normal);
    kill(pid, SIGKILL);
}

void endChildProcess(ProcessHandle process) {
    if (process == NoProcess) return;
    const pid_t pid = static_cast<pid_t>(process);
    killChildProcess(process);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool processRunning(int processId) {
    if (processId <= 0) return false;
    char path[64], text[512];
    std::snprintf(path, sizeof path, "/proc/%d/stat", processId);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return false;
    text[length] = '\0';
    // "pid (name) S ...": the state follows the last parenthesis.
    const char* close = std::strrchr(text, ')');
    if (close == nullptr || close[1] == '\0') return false;
    const char state = close[2];
    return state != 'Z' && state != 'X' && state != 'x';
}

void endWithParent(int masterId) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The master may have ended before the line above: then nobody will send the signal.
    if (!parentIs(masterId)) _exit(0);
}

bool parentIs(int masterId) { return getppid() == static_cast<pid_t>(masterId); }
