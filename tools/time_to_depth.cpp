// Time to depth: how long "go depth N" from a position takes, from the go line
// to the bestmove line, median over repeated runs with the tables cleared
// between them.
//
//   time_to_depth [--engine PATH] [--depth N] [--runs R] [--fen FEN]

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Pipes {
    int in = -1, out = -1;
    pid_t pid = -1;
    std::string buffer;
};

bool sendLine(Pipes& p, const std::string& text) {
    std::string line = text + "\n";
    return write(p.in, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

bool waitFor(Pipes& p, const char* prefix, std::string* found = nullptr) {
    for (;;) {
        size_t nl;
        while ((nl = p.buffer.find('\n')) != std::string::npos) {
            std::string line = p.buffer.substr(0, nl);
            p.buffer.erase(0, nl + 1);
            if (line.rfind(prefix, 0) == 0) {
                if (found) *found = line;
                return true;
            }
        }
        pollfd pfd{p.out, POLLIN, 0};
        if (poll(&pfd, 1, 600000) <= 0) return false;
        char chunk[4096];
        ssize_t n = read(p.out, chunk, sizeof chunk);
        if (n <= 0) return false;
        p.buffer.append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    std::string engine = TOLM_BINARY, fen;
    int depth = 16, runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--engine")) engine = argv[i + 1];
        else if (!std::strcmp(argv[i], "--depth")) depth = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--fen")) fen = argv[i + 1];
    }
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return 1;
    Pipes p;
    p.pid = fork();
    if (p.pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[0]); close(toChild[1]); close(fromChild[0]); close(fromChild[1]);
        execl(engine.c_str(), engine.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    p.in = toChild[1];
    p.out = fromChild[0];

    std::vector<double> times;
    std::string nodesLine;
    for (int r = 0; r < runs; ++r) {
        sendLine(p, "ucinewgame");
        sendLine(p, "isready");
        if (!waitFor(p, "readyok")) return 1;
        sendLine(p, fen.empty() ? "position startpos" : "position fen " + fen);
        auto start = Clock::now();
        sendLine(p, "go depth " + std::to_string(depth));
        if (!waitFor(p, "info nodes", &nodesLine) || !waitFor(p, "bestmove")) return 1;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    sendLine(p, "quit");
    close(p.in);
    int status = 0;
    waitpid(p.pid, &status, 0);
    std::sort(times.begin(), times.end());
    std::printf("go depth %d over %d runs: median %.0f ms, min %.0f ms, max %.0f ms (%s)\n", depth, runs,
                times[times.size() / 2], times.front(), times.back(), nodesLine.c_str());
    return 0;
}
