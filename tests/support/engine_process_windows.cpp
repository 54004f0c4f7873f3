// The engine-process harness over Windows, the way a Windows GUI drives an
// engine: anonymous pipes (CreatePipe) as its standard handles, CreateProcess,
// PeekNamedPipe for the time-outs, the exit code from the process handle.
#include "tests/support/engine_process.h"

#include <windows.h>

#include <chrono>
#include <stdexcept>

#ifndef TOLM_BINARY
#error "TOLM_BINARY must name the engine binary"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// An empty argument becomes a pair of quotes, so that it still counts as an argument; one with a
// blank or tab is wrapped to stay in one piece.
std::string quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string text(1, '"');  // the engine's own arguments never hold quotes
    text += argument;
    text += '"';
    return text;
}

}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& arguments, const std::string& binary, int threads) {
    // TRUE makes both ends of each pipe inheritable; the caller's own ends lose that again below.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE childInput = nullptr, childOutput = nullptr, ownInput = nullptr, ownOutput = nullptr;
    if (!CreatePipe(&childInput, &ownInput, &inheritable, 0)) throw std::runtime_error("CreatePipe failed");
    if (!CreatePipe(&ownOutput, &childOutput, &inheritable, 0)) {
        CloseHandle(childInput);
        CloseHandle(ownInput);
        throw std::runtime_error("CreatePipe failed");
    }
    // Our own ends stay here: an inherited copy would keep the pipe open.
    SetHandleInformation(ownInput, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(ownOutput, HANDLE_FLAG_INHERIT, 0);
    input_ = ownInput;
    output_ = ownOutput;
    HANDLE childError = nullptr;
    // An inheritable duplicate lets the engine write to the caller's standard error without
    // changing the caller's own handle.
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &childError, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);

    // Only the three pipe ends go to the engine, not the ends of another engine
    // started at the same time by another thread.
    HANDLE passed[3] = {childInput, childOutput, childError};
    // Without a duplicate of standard error, the list holds just the two pipe ends.
    const DWORD passedCount = childError != nullptr ? 3 : 2;
    alignas(16) unsigned char attributeSpace[256];
    SIZE_T attributeBytes = sizeof attributeSpace;
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeSpace);
    // If the list cannot be set up, for instance because the space is too small, the engine is
    // started without it and inherits every inheritable handle. The array passed must outlive the
    // list, which refers to it.
    const bool handleList = InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes) &&
                            UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed,
                                                      passedCount * sizeof(HANDLE), nullptr, nullptr);

    // No separate program name is given to CreateProcessA, so it takes the first word here as the
    // program; the quotes keep a path with blanks whole.
    std::string commandLine = quoted(binary.empty() ? std::string(TOLM_BINARY) : binary);
    for (const std::string& a : arguments) {
        commandLine += ' ';
        commandLine += quoted(a);
    }
    STARTUPINFOEXA startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = childInput;
    startup.StartupInfo.hStdOutput = childOutput;
    startup.StartupInfo.hStdError = childError;
    if (handleList) startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started = {};
    const BOOL ok = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                   handleList ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                                   &startup.StartupInfo, &started);
    if (handleList) DeleteProcThreadAttributeList(attributes);
    // Closed whether or not the start worked. With the engine's output end still open here,
    // PeekNamedPipe would not fail once the engine has ended, and readLine would see time-outs
    // instead of end of output.
    CloseHandle(childInput);
    CloseHandle(childOutput);
    if (childError != nullptr) CloseHandle(childError);
    // As the constructor throws, no destructor will close the caller's ends.
    if (!ok) {
        closeInput();
        closeOutput();
        throw std::runtime_error("CreateProcess failed for " + commandLine);
    }
    CloseHandle(started.hThread);
    // The process handle stays open for waiting, ending and reading the exit code, and while it is
    // open Windows does not give the process id to another process.
    process_ = started.hProcess;
    pid_ = static_cast<int>(started.dwProcessId);
    if (threads > 0 && arguments.empty()) send("setoption name Threads value " + std::to_string(threads));
}

EngineProcess::~EngineProcess() {
    closeInput();
    closeOutput();
    if (process_ != nullptr) {
        if (!exited_) {
            TerminateProcess(process_, 128 + SIGKILL);
            // TerminateProcess only starts the end; the wait makes sure that the engine is gone
            // when the destructor returns.
            WaitForSingleObject(process_, INFINITE);
        }
        CloseHandle(process_);
    }
}

bool EngineProcess::sendRaw(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (input_ == nullptr ||
            !WriteFile(input_, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr))
            return false;
        // A write may cover part of the text; the next one starts behind it.
        done += written;
    }
    return true;
}

void EngineProcess::closeInput() {
    if (input_ != nullptr) CloseHandle(input_);
    // Null marks the end as closed: a second call does nothing and sendRaw returns false.
    input_ = nullptr;
}

void EngineProcess::closeOutput() {
    if (output_ != nullptr) CloseHandle(output_);
    output_ = nullptr;
}

std::optional<std::string> EngineProcess::readLine(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (std::string line; takePendingLine(line)) return line;
        if (output_ == nullptr) return std::nullopt;
        DWORD available = 0;
        // Looks without taking anything out and without blocking. ReadFile on an anonymous pipe
        // has no time-out, so the pipe is asked about every millisecond or so instead.
        if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) {
            closeOutput();  // end of output: what is pending has no line feed
            return std::nullopt;
        }
        // The deadline counts only while the pipe is empty, so output already there is read even
        // with a time-out of 0.
        if (available == 0) {
            if (Clock::now() >= deadline) return std::nullopt;
            Sleep(1);
            continue;
        }
        char chunk[4096];
        DWORD got = 0;
        // Asks for no more than is there, so the read does not wait. With 10000 bytes available it
        // takes 4096, and later rounds fetch the rest if no whole line has come.
        if (!ReadFile(output_, chunk, available < sizeof chunk ? available : DWORD(sizeof chunk), &got, nullptr)) {
            closeOutput();
            return std::nullopt;
        }
        pending_.append(chunk, got);
    }
}

std::optional<int> EngineProcess::waitExit(int timeoutMs) {
    if (exited_) return status_;
    // A time-out leaves exited_ false, so the caller may wait again or kill the engine.
    if (WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    // From here kill does nothing and the destructor only closes the handle.
    exited_ = true;
    status_ = static_cast<int>(code);
    return status_;
}

void EngineProcess::kill(int signalNumber) {
    if (!exited_) TerminateProcess(process_, static_cast<UINT>(128 + signalNumber));
}
