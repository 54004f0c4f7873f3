// The engine binary started as a child over pipes, the way a GUI drives it;
// shared by the tests and the tools. Every read has a time-out, so a hung
// engine fails its caller instead of hanging it; the process is always killed
// and reaped when the object goes away.
#pragma once

#include <signal.h>
#include <sys/types.h>

#ifndef SIGKILL
#define SIGKILL 9  // Windows: the hard end, TerminateProcess with exit code 128 + 9
#endif

#include <optional>
#include <string>
#include <vector>

class EngineProcess {
public:
    // Generous: the sanitizer builds run the engine about ten times slower.
    static constexpr int DefaultTimeoutMs = 20000;

    // Starts binary (the engine built with this tree when empty) with arguments.
    // Searches are deterministic only with one process, so the engine is told
    // "Threads <threads>" at once (1 unless said otherwise; EngineDefaultThreads
    // leaves the engine's own default); not when arguments are given.
    static constexpr int EngineDefaultThreads = 0;
    explicit EngineProcess(const std::vector<std::string>& arguments = {}, const std::string& binary = {},
                           int threads = 1);
    ~EngineProcess();

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    int pid() const { return pid_; }  // the process id (pid_t on POSIX, a DWORD on Windows)

    // Sends a line with its line feed. False when the engine no longer reads.
    bool send(const std::string& line) { return sendRaw(line + "\n"); }
    // Sends bytes as they are (no line feed added). False when the engine no longer reads.
    bool sendRaw(const std::string& text);

    // End of input for the engine.
    void closeInput();
    // The GUI goes away: the engine's standard output is closed on the other side.
    void closeOutput();

    // The next line without its line feed, or nothing at time-out or end of output.
    std::optional<std::string> readLine(int timeoutMs = DefaultTimeoutMs);

    // The first line that begins with prefix, the lines before it passed over;
    // nothing when none comes within timeoutMs in all.
    std::optional<std::string> expect(const std::string& prefix, int timeoutMs = DefaultTimeoutMs);

    // Every line up to and including the first that equals last (or, for
    // readUntilPrefix, begins with prefix); on a time-out of one read or end of
    // output the lines read so far (the last element then does not match).
    std::vector<std::string> readUntil(const std::string& last, int timeoutMs = DefaultTimeoutMs);
    std::vector<std::string> readUntilPrefix(const std::string& prefix, int timeoutMs = DefaultTimeoutMs);

    // Everything written until end of output, each line with its line feed; a
    // read that times out ends it early.
    std::string readToEnd(int timeoutMs = DefaultTimeoutMs);

    // Sends a command, then "isready", and returns the lines written before "readyok"
    // (what the command answered). Empty with a missing "readyok" marked by "<no readyok>".
    std::vector<std::string> exchange(const std::string& command, int timeoutMs = DefaultTimeoutMs);

    // The exit code, 128 + signal when killed by a signal, or nothing at time-out.
    std::optional<int> waitExit(int timeoutMs = DefaultTimeoutMs);

    // Sends a signal unless the engine has been reaped (on Windows any signal
    // is the hard end, TerminateProcess with exit code 128 + signalNumber).
    void kill(int signalNumber = SIGKILL);

private:
    // Takes the first whole line out of pending_; false when none is complete.
    bool takePendingLine(std::string& line);
    std::vector<std::string> readUntilMatch(const std::string& text, bool prefixOnly, int timeoutMs);

    int pid_ = -1;
#ifdef _WIN32
    void* process_ = nullptr;  // HANDLEs, untyped to keep <windows.h> out of the callers
    void* input_ = nullptr;
    void* output_ = nullptr;
#else
    int input_ = -1;
    int output_ = -1;
#endif
    std::string pending_;
    bool exited_ = false;
    int status_ = -1;
};

// The engine's own legal moves of its current position, from its "perft 1".
std::vector<std::string> legalMoves(EngineProcess& engine);
