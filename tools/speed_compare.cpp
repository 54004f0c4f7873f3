// Speed of two engine binaries on the same work, run alternately in one
// process so that a noisy machine slows both alike: the built-in bench and
// "go depth N" from a few fixed positions. Prints the medians of each and
// the ratio new/old of nodes per second; also checks that both searched the
// same number of nodes (a speed change must not change the tree).
//
//   speed_compare --old PATH [--new PATH] [--rounds R] [--depth N] [--no-bench] [--no-depth]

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

// Opening, middlegame, a tactical position and an endgame.
const char* const DepthPositions[] = {
    "startpos",
    "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 6k1/pp3ppp/4p3/2P5/1P1r4/P3K3/5PPP/2R5 b - - 0 30",
};

struct Engine {
    int in = -1, out = -1;
    pid_t pid = -1;
    std::string buffer;
};

bool startEngine(Engine& e, const std::string& path, const char* argument) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
    e.pid = fork();
    if (e.pid < 0) return false;
    if (e.pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[0]); close(toChild[1]); close(fromChild[0]); close(fromChild[1]);
        execl(path.c_str(), path.c_str(), argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    e.in = toChild[1];
    e.out = fromChild[0];
    e.buffer.clear();
    return true;
}

void stopEngine(Engine& e) {
    if (e.in >= 0) close(e.in);
    int status = 0;
    if (e.pid > 0) waitpid(e.pid, &status, 0);
    if (e.out >= 0) close(e.out);
    e = Engine{};
}

bool sendLine(Engine& e, const std::string& text) {
    std::string line = text + "\n";
    return write(e.in, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

// Waits for a line starting with prefix; false on end of output or after ten minutes.
bool waitFor(Engine& e, const char* prefix, std::string* found = nullptr) {
    for (;;) {
        size_t nl;
        while ((nl = e.buffer.find('\n')) != std::string::npos) {
            std::string line = e.buffer.substr(0, nl);
            e.buffer.erase(0, nl + 1);
            if (line.rfind(prefix, 0) == 0) {
                if (found) *found = line;
                return true;
            }
        }
        pollfd pfd{e.out, POLLIN, 0};
        if (poll(&pfd, 1, 600000) <= 0) return false;
        char chunk[4096];
        ssize_t n = read(e.out, chunk, sizeof chunk);
        if (n <= 0) return false;
        e.buffer.append(chunk, static_cast<size_t>(n));
    }
}

unsigned long long numberAfter(const std::string& line, const char* word) {
    size_t at = line.find(word);
    return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + std::strlen(word), nullptr, 10);
}

struct Run {
    unsigned long long nodes = 0;
    double ms = 0;
    double nps() const { return ms > 0 ? nodes * 1000.0 / ms : 0; }
};

// The bench's own figures: its search time excludes start-up.
bool runBench(const std::string& path, Run& run) {
    Engine e;
    if (!startEngine(e, path, "bench")) return false;
    std::string timeLine, nodesLine;
    bool ok = waitFor(e, "Total time (ms):", &timeLine) && waitFor(e, "Nodes searched:", &nodesLine);
    stopEngine(e);
    if (!ok) return false;
    run.ms = static_cast<double>(numberAfter(timeLine, ":"));
    run.nodes = numberAfter(nodesLine, ":");
    return true;
}

// Time from the go line to the bestmove line, with the tables cleared first.
bool runDepth(const std::string& path, const char* position, int depth, Run& run) {
    Engine e;
    if (!startEngine(e, path, nullptr)) return false;
    std::string nodesLine;
    sendLine(e, "uci");
    sendLine(e, "ucinewgame");
    sendLine(e, std::string("position ") + position);
    sendLine(e, "isready");
    bool ok = waitFor(e, "readyok");
    auto start = Clock::now();
    ok = ok && sendLine(e, "go depth " + std::to_string(depth)) && waitFor(e, "info nodes", &nodesLine) &&
         waitFor(e, "bestmove");
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.nodes = numberAfter(nodesLine, "info nodes ");
    sendLine(e, "quit");
    stopEngine(e);
    return ok;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    std::string name;
    std::vector<double> oldNps, newNps, oldMs, newMs;
    unsigned long long oldNodes = 0, newNodes = 0;
};

void report(const Series& s) {
    double o = median(s.oldNps), n = median(s.newNps);
    std::printf("%-10s old %9.0f nps (%7.0f ms)  new %9.0f nps (%7.0f ms)  ratio %.3f  nodes %llu%s\n",
                s.name.c_str(), o, median(s.oldMs), n, median(s.newMs), o > 0 ? n / o : 0.0, s.newNodes,
                s.oldNodes == s.newNodes ? "" : (" (old " + std::to_string(s.oldNodes) + ", differs)").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    std::string oldPath, newPath = TOLM_BINARY;
    int rounds = 5, depth = 16;
    bool bench = true, depthRuns = true;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--old") && hasValue) oldPath = argv[++i];
        else if (!std::strcmp(argv[i], "--new") && hasValue) newPath = argv[++i];
        else if (!std::strcmp(argv[i], "--rounds") && hasValue) rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--depth") && hasValue) depth = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-bench")) bench = false;
        else if (!std::strcmp(argv[i], "--no-depth")) depthRuns = false;
        else {
            std::fprintf(stderr, "usage: speed_compare --old PATH [--new PATH] [--rounds R] [--depth N] "
                                 "[--no-bench] [--no-depth]\n");
            return 2;
        }
    }
    if (oldPath.empty()) {
        std::fprintf(stderr, "speed_compare: --old PATH is required\n");
        return 2;
    }

    const size_t positionCount = sizeof DepthPositions / sizeof DepthPositions[0];
    Series benchSeries;
    benchSeries.name = "bench";
    std::vector<Series> depthSeries(positionCount);
    for (size_t p = 0; p < positionCount; ++p) depthSeries[p].name = "depth#" + std::to_string(p + 1);
    Series depthTotal;
    depthTotal.name = "depth all";

    auto record = [](Series& s, bool isNew, const Run& r) {
        (isNew ? s.newNps : s.oldNps).push_back(r.nps());
        (isNew ? s.newMs : s.oldMs).push_back(r.ms);
        (isNew ? s.newNodes : s.oldNodes) = r.nodes;
    };

    for (int round = 0; round < rounds; ++round) {
        // Alternate which binary goes first, so a slow phase of the machine hits both.
        for (int turn = 0; turn < 2; ++turn) {
            bool isNew = (turn == 0) == (round % 2 == 1);
            const std::string& path = isNew ? newPath : oldPath;
            if (bench) {
                Run r;
                if (!runBench(path, r)) {
                    std::fprintf(stderr, "speed_compare: bench failed for %s\n", path.c_str());
                    return 1;
                }
                record(benchSeries, isNew, r);
            }
            if (depthRuns) {
                Run total;
                for (size_t p = 0; p < positionCount; ++p) {
                    Run r;
                    if (!runDepth(path, DepthPositions[p], depth, r)) {
                        std::fprintf(stderr, "speed_compare: depth search failed for %s\n", path.c_str());
                        return 1;
                    }
                    record(depthSeries[p], isNew, r);
                    total.nodes += r.nodes;
                    total.ms += r.ms;
                }
                record(depthTotal, isNew, total);
            }
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }

    std::printf("old: %s\nnew: %s\nmedians over %d rounds, depth %d\n", oldPath.c_str(), newPath.c_str(), rounds,
                depth);
    if (bench) report(benchSeries);
    if (depthRuns) {
        for (const Series& s : depthSeries) report(s);
        report(depthTotal);
    }
    bool same = benchSeries.oldNodes == benchSeries.newNodes && depthTotal.oldNodes == depthTotal.newNodes;
    if (!same) std::printf("node counts differ: the two binaries search different trees\n");
    return 0;
}
