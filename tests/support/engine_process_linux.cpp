// The engine-process harness over POSIX: fork and exec with pipes, poll for
// the time-outs, waitpid for the exit status.
#include "tests/support/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#ifndef TOLM_BINARY
#error "TOLM_BINARY must name the engine binary"
#endif

namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& arguments, const std::string& binary, int threads) {
    signal(SIGPIPE, SIG_IGN);  // writing to an engine that has ended must not kill the caller
    int toEngine[2], fromEngine[2];
    // O_CLOEXEC closes these descriptors in the engine at execv; only the dup2 copies, which lack
    // the flag, survive. Otherwise the engine would hold the write end of its own input and never
    // see its end.
    if (pipe2(toEngine, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(fromEngine, O_CLOEXEC) != 0) {
        close(toEngine[0]);
        close(toEngine[1]);
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> args = {binary.empty() ? std::string(TOLM_BINARY) : binary};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until execv. All
    // this is built before fork, leaving the child only system calls to make.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toEngine[0], STDIN_FILENO);
        dup2(fromEngine[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails; waitExit then reports 127. _exit skips the exit handlers
        // and stream buffers copied from the caller.
        _exit(127);
    }
    // While the caller kept its copy of the engine's output end, read would never report end of
    // output.
    close(toEngine[0]);
    close(fromEngine[1]);
    input_ = toEngine[1];
    output_ = fromEngine[0];
    // The destructor does not run when a constructor throws, so the pipe ends are closed here.
    if (pid_ < 0) {
        closeInput();
        closeOutput();
        throw std::runtime_error("fork failed");
    }
    if (threads > 0 && arguments.empty()) send("setoption name Threads value " + std::to_string(threads));
}

EngineProcess::~EngineProcess() {
    closeInput();
    closeOutput();
    // Once waitExit has reaped the engine, its number may belong to another process, so it gets
    // neither signal nor wait.
    if (pid_ > 0 && !exited_) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool EngineProcess::sendRaw(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        if (input_ < 0) return false;
        ssize_t n = write(input_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // write may take only part of the text; the loop goes on from the first byte not yet
        // written.
        done += static_cast<size_t>(n);
    }
    return true;
}

void EngineProcess::closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void EngineProcess::closeOutput() {
    if (output_ >= 0) close(output_);
    output_ = -1;
}

std::optional<std::string> EngineProcess::readLine(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines already buffered come first, even after the output is closed or with no time left.
        if (std::string line; takePendingLine(line)) return line;
        if (output_ < 0) return std::nullopt;
        int left = msUntil(deadline);
        if (left <= 0) return std::nullopt;
        pollfd p = {output_, POLLIN, 0};
        int ready = poll(&p, 1, left);
        // An interrupted poll starts again with the time left worked out anew, so signals do not
        // stretch the deadline.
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

std::optional<int> EngineProcess::waitExit(int timeoutMs) {
    if (exited_) return status_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exited_ = true;
            // Kept because a process can be reaped only once; later calls return this value. An
            // end by SIGKILL gives 128 + 9 = 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        // Tested after waitpid, so a time-out of 0 still makes one check.
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void EngineProcess::kill(int signalNumber) {
    if (!exited_) ::kill(pid_, signalNumber);
}
