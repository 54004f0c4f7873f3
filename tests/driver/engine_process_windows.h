// The engine program started as a child over anonymous pipes, the way a
// Windows GUI drives it (CreatePipe, CreateProcess with the pipe ends as the
// standard handles). The same interface as the POSIX harness: every read has a
// time-out, and the process is always ended and awaited when the object goes.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef TOLM_BINARY
#error "TOLM_BINARY must name the engine binary"
#endif

class EngineProcess {
public:
    // Generous: the sanitizer builds run the engine about ten times slower.
    static constexpr int DefaultTimeoutMs = 20000;

    explicit EngineProcess(const std::vector<std::string>& arguments = {}) {
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        HANDLE childInput, childOutput;
        if (!CreatePipe(&childInput, &input_, &inheritable, 0) || !CreatePipe(&output_, &childOutput, &inheritable, 0))
            throw std::runtime_error("CreatePipe failed");
        // Our own ends stay here: an inherited copy would keep the pipe open.
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        HANDLE childError = INVALID_HANDLE_VALUE;
        DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &childError, 0, TRUE,
                        DUPLICATE_SAME_ACCESS);

        std::string commandLine = quoted(TOLM_BINARY);
        for (const std::string& a : arguments) {
            commandLine += ' ';
            commandLine += quoted(a);
        }
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = childError;
        PROCESS_INFORMATION started = {};
        BOOL ok = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                 &started);
        CloseHandle(childInput);
        CloseHandle(childOutput);
        if (childError != INVALID_HANDLE_VALUE) CloseHandle(childError);
        if (!ok) throw std::runtime_error("CreateProcess failed for " + commandLine);
        CloseHandle(started.hThread);
        process_ = started.hProcess;
        pid_ = static_cast<int>(started.dwProcessId);
    }

    ~EngineProcess() {
        closeInput();
        closeOutput();
        if (process_ != nullptr) {
            if (!exited_) {
                TerminateProcess(process_, 137);
                WaitForSingleObject(process_, INFINITE);
            }
            CloseHandle(process_);
        }
    }

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    int pid() const { return pid_; }

    // Sends a line with its line feed.
    void send(const std::string& line) { sendRaw(line + "\n"); }

    // Sends bytes as they are (no line feed added). False when the engine no longer reads.
    bool sendRaw(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            DWORD written = 0;
            if (input_ == nullptr ||
                !WriteFile(input_, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr))
                return false;
            done += written;
        }
        return true;
    }

    // End of input for the engine.
    void closeInput() {
        if (input_ != nullptr) CloseHandle(input_);
        input_ = nullptr;
    }

    // The GUI goes away: the engine's standard output is closed on the other side.
    void closeOutput() {
        if (output_ != nullptr) CloseHandle(output_);
        output_ = nullptr;
    }

    // The next line without its line feed, or nothing at time-out or end of output.
    std::optional<std::string> readLine(int timeoutMs = DefaultTimeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (output_ == nullptr) return std::nullopt;
            DWORD available = 0;
            if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr)) {
                closeOutput();  // end of output: what is pending has no line feed
                return std::nullopt;
            }
            if (available == 0) {
                if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
                Sleep(1);
                continue;
            }
            char chunk[4096];
            DWORD got = 0;
            if (!ReadFile(output_, chunk, available < sizeof chunk ? available : sizeof chunk, &got, nullptr)) {
                closeOutput();
                return std::nullopt;
            }
            pending_.append(chunk, got);
        }
    }

    // Every line up to and including the first that equals last; on time-out or end of
    // output the lines read so far (the last element then differs from last).
    std::vector<std::string> readUntil(const std::string& last, int timeoutMs = DefaultTimeoutMs) {
        std::vector<std::string> lines;
        while (auto line = readLine(timeoutMs)) {
            lines.push_back(*line);
            if (*line == last) break;
        }
        return lines;
    }

    // Sends a command, then "isready", and returns the lines written before "readyok"
    // (what the command answered). Empty with a missing "readyok" marked by "<no readyok>".
    std::vector<std::string> exchange(const std::string& command, int timeoutMs = DefaultTimeoutMs) {
        send(command);
        send("isready");
        std::vector<std::string> lines = readUntil("readyok", timeoutMs);
        if (lines.empty() || lines.back() != "readyok") {
            lines.push_back("<no readyok>");
            return lines;
        }
        lines.pop_back();
        return lines;
    }

    // The exit code, or nothing at time-out.
    std::optional<int> waitExit(int timeoutMs = DefaultTimeoutMs) {
        if (exited_) return status_;
        if (WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        exited_ = true;
        status_ = static_cast<int>(code);
        return status_;
    }

    // The hard end, like SIGKILL: TerminateProcess with 128 + the signal number.
    void kill(int signalNumber = 9) {
        if (!exited_) TerminateProcess(process_, static_cast<UINT>(128 + signalNumber));
    }

private:
    static std::string quoted(const std::string& argument) {
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
        std::string text(1, '"');  // the engine's own arguments never hold quotes
        text += argument;
        text += '"';
        return text;
    }

    HANDLE process_ = nullptr;
    int pid_ = -1;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    std::string pending_;
    bool exited_ = false;
    int status_ = -1;
};
