// The processes of a running engine as the system shows them: its children
// with their command lines and descriptors, and the processor time they used;
// shared by the tests and the tools.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>
#else
#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct ProcessInfo {
    int pid;
    std::vector<std::string> arguments;  // argument 0 included
};

#ifdef _WIN32
// The process list as the system (or wine) shows it: a Toolhelp snapshot for
// the parents, each process's own command line read from its parameter block.

inline std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i == line.size()) break;
        std::string word;
        bool quoted = false;
        for (; i < line.size() && (quoted || line[i] != ' '); ++i) {
            if (line[i] == '"') quoted = !quoted;
            else word += line[i];
        }
        words.push_back(word);
    }
    return words;
}

inline std::string commandLineOf(int pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return {};
    std::string text;
    PROCESS_BASIC_INFORMATION basic = {};
    PEB peb = {};
    RTL_USER_PROCESS_PARAMETERS parameters = {};
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
        ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
        ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
        std::wstring wide(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
        if (ReadProcessMemory(process, parameters.CommandLine.Buffer, wide.data(), parameters.CommandLine.Length,
                              nullptr))
            for (wchar_t c : wide) text += static_cast<char>(c < 128 ? c : '?');
    }
    CloseHandle(process);
    return text;
}

inline bool processAlive(int pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return false;
    const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

// Running processes whose parent is pid, in pid order.
inline std::vector<ProcessInfo> childrenOf(int pid) {
    std::vector<ProcessInfo> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        const int candidate = static_cast<int>(entry.th32ProcessID);
        if (static_cast<int>(entry.th32ParentProcessID) != pid || candidate == pid || !processAlive(candidate))
            continue;
        found.push_back({candidate, splitCommandLine(commandLineOf(candidate))});
    }
    CloseHandle(snapshot);
    std::sort(found.begin(), found.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return found;
}

// The hard end of a process, as SIGKILL; returns once it has ended (within 10 s).
inline void killProcess(int pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return;
    TerminateProcess(process, 137);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
}

#else

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// State letter and parent from /proc/<pid>/stat; 0 when it is gone.
inline char processState(int pid, int* parent = nullptr) {
    std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return 0;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (parent) *parent = ppid;
    return state;
}

inline bool processAlive(int pid) {
    char state = processState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

// Running (not zombie) processes whose parent is pid, in pid order.
inline std::vector<ProcessInfo> childrenOf(int pid) {
    std::vector<ProcessInfo> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (dirent* entry = readdir(proc)) {
        int candidate = std::atoi(entry->d_name);
        if (candidate <= 0) continue;
        int parent = 0;
        char state = processState(candidate, &parent);
        if (parent != pid || state == 0 || state == 'Z' || state == 'X') continue;
        ProcessInfo info{candidate, {}};
        std::string line = readWholeFile("/proc/" + std::to_string(candidate) + "/cmdline");
        for (size_t start = 0; start < line.size();) {
            size_t end = line.find('\0', start);
            if (end == std::string::npos) end = line.size();
            info.arguments.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        found.push_back(info);
    }
    closedir(proc);
    std::sort(found.begin(), found.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return found;
}

// SIGKILL, then a wait (up to 10 s) until the process has ended: a child at idle
// priority on a loaded machine may not run to take the signal for a while, and
// until it has, its master rightly counts it as alive.
inline void killProcess(int pid) {
    if (kill(pid, SIGKILL) != 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (processAlive(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
#endif

// Waits up to timeoutMs for the number of children to become count; returns them.
// The wait ends as soon as the count is reached; its ceiling allows for a dozen
// children started under an emulator on a machine busy with the other tests.
inline std::vector<ProcessInfo> awaitChildren(int pid, size_t count, int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::vector<ProcessInfo> now = childrenOf(pid);
        if (now.size() == count || std::chrono::steady_clock::now() > deadline) return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Waits up to timeoutMs until none of the processes runs.
inline bool allEnded(const std::vector<int>& pids, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (std::none_of(pids.begin(), pids.end(), processAlive)) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

#ifndef _WIN32
// Processor time a process has had so far, in ms (from the scheduler's
// nanosecond count, else from the clock-tick counts), and its voluntary
// context switches (each sleep that ended is one); 0 when it is gone.
inline double processorMs(int pid) {
    const std::string schedstat = readWholeFile("/proc/" + std::to_string(pid) + "/schedstat");
    if (!schedstat.empty()) return static_cast<double>(std::strtoull(schedstat.c_str(), nullptr, 10)) / 1e6;
    std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {  // fields 14 and 15: utime, stime
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return 1000.0 * static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
inline long voluntarySwitches(int pid) {
    std::istringstream status(readWholeFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
    return 0;
}

// True while the process waits in the futex system call (an idle engine
// child sleeping on its master's busy word: its set-up is done).
inline bool waitsOnFutex(int pid) {
    const std::string call = readWholeFile("/proc/" + std::to_string(pid) + "/syscall");
    return !call.empty() && std::atoi(call.c_str()) == 202;  // x86-64 futex
}

// Link targets of a process's descriptors, by descriptor number.
inline std::vector<std::pair<int, std::string>> descriptorsOf(int pid) {
    std::vector<std::pair<int, std::string>> found;
    std::string directory = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(directory.c_str());
    if (d == nullptr) return found;
    while (dirent* entry = readdir(d)) {
        if (entry->d_name[0] == '.') continue;
        char target[512];
        ssize_t n = readlink((directory + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (n > 0) found.emplace_back(std::atoi(entry->d_name), std::string(target, static_cast<size_t>(n)));
    }
    closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}
#endif
