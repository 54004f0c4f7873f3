// The engine binary started as a child over pipes, the way a GUI drives it.
// Every read has a time-out, so a hung engine fails the test instead of hanging
// it; the process is always killed and reaped when the object goes away.
#pragma once

#ifdef _WIN32
#include "engine_process_windows.h"
#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef TOLM_BINARY
#error "TOLM_BINARY must name the engine binary"
#endif

class EngineProcess {
public:
    // Generous: the sanitizer builds run the engine about ten times slower.
    static constexpr int DefaultTimeoutMs = 20000;

    explicit EngineProcess(const std::vector<std::string>& arguments = {}) {
        signal(SIGPIPE, SIG_IGN);  // writing to an engine that has ended must not kill the test
        int toEngine[2], fromEngine[2];
        if (pipe2(toEngine, O_CLOEXEC) != 0 || pipe2(fromEngine, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {TOLM_BINARY};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(toEngine[0], STDIN_FILENO);
            dup2(fromEngine[1], STDOUT_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(toEngine[0]);
        close(fromEngine[1]);
        input_ = toEngine[1];
        output_ = fromEngine[0];
    }

    ~EngineProcess() {
        closeInput();
        closeOutput();
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Sends a line with its line feed.
    void send(const std::string& line) { sendRaw(line + "\n"); }

    // Sends bytes as they are (no line feed added). False when the engine no longer reads.
    bool sendRaw(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(input_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // End of input for the engine.
    void closeInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // The GUI goes away: the engine's standard output is closed on the other side.
    void closeOutput() {
        if (output_ >= 0) close(output_);
        output_ = -1;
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
            if (output_ < 0) return std::nullopt;
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0) return std::nullopt;
            pollfd p = {output_, POLLIN, 0};
            int ready = poll(&p, 1, left);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t n = read(output_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                closeOutput();  // end of output: what is pending has no line feed
                return std::nullopt;
            }
            pending_.append(chunk, static_cast<size_t>(n));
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

    // The exit code, 128 + signal when killed by a signal, or nothing at time-out.
    std::optional<int> waitExit(int timeoutMs = DefaultTimeoutMs) {
        if (exited_) return status_;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                exited_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void kill(int signalNumber = SIGKILL) {
        if (!exited_) ::kill(pid_, signalNumber);
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    bool exited_ = false;
    int status_ = -1;
};

#endif  // _WIN32
