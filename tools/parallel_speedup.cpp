// Parallel search benchmark: time to depth and nodes per second with 1, 2, 4,
// 8 ... processes over a fixed set of positions, the median of several runs
// for each position, and the geometric-mean time-to-depth speedup over the
// first process count. Optional: normal-priority busy processes loading the
// machine meanwhile (--load), or two engines searching at the same time
// (--pair, figures per engine) to see processor placement collide.
// With --against OLD: the engine and the program OLD take turns (a round is
// every position once with each, a fresh engine each time) and every search is
// paired with OLD's of the same round: the geometric means of the time and node
// ratios with their standard error. The time to a depth of one search varies a
// lot with several processes (the tree follows their timing), so only many
// paired searches show a change of a few per cent.
//
//   parallel_speedup [--engine PATH] [--depth D] [--runs R] [--threads 1,2,4,8]
//                    [--positions N] [--load L] [--pair] [--against OLD]

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/engine_process.h"
#include "tests/support/info_line.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int PatienceMs = 600000;

// Middlegames and openings of the bench set.
const char* const Positions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "r2q1rk1/pp2bppp/2n1bn2/3p4/3N4/2N1B3/PP2BPPP/R2Q1RK1 w - - 0 11",
    "r1bq1rk1/pp3ppp/2nbpn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 9",
    "2rq1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PNBPN2/PB3PPP/2RQ1RK1 w - - 0 11",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
};
constexpr int PositionCount = sizeof Positions / sizeof Positions[0];

struct Measure {
    double ms;
    double nodes;
};

struct Settings {
    std::string engine = TOLM_BINARY;
    int depth = 16;
    int runs = 3;
    int positions = PositionCount;
    int load = 0;
    bool pair = false;
    std::string against;
    std::vector<int> threads = {1, 2, 4, 8};
};

// One "go depth" from a cleared engine: time to the bestmove line, nodes of the final line.
std::optional<Measure> searchOnce(EngineProcess& engine, const char* fen, int depth) {
    engine.send("ucinewgame");
    engine.send("isready");
    if (!engine.expect("readyok", PatienceMs)) return std::nullopt;
    engine.send(std::string("position fen ") + fen);
    auto start = Clock::now();
    engine.send("go depth " + std::to_string(depth));
    const std::optional<std::string> final = finalInfoLine(engine.readUntilPrefix("bestmove", PatienceMs));
    const std::optional<long long> nodes = final ? infoNumber(*final, "nodes") : std::nullopt;
    if (!nodes) return std::nullopt;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return Measure{ms, static_cast<double>(*nodes)};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Per position: the median time and the median node rate over the runs.
struct PositionFigures {
    std::vector<double> ms;
    std::vector<double> nps;
};

bool measureEngine(const Settings& s, int threads, PositionFigures& out) {
    EngineProcess engine({}, s.engine, threads);
    out.ms.assign(s.positions, 0);
    out.nps.assign(s.positions, 0);
    for (int p = 0; p < s.positions; ++p) {
        std::vector<double> times, rates;
        for (int r = 0; r < s.runs; ++r) {
            std::optional<Measure> m = searchOnce(engine, Positions[p], s.depth);
            if (!m) return false;
            times.push_back(m->ms);
            rates.push_back(m->nodes * 1000 / std::max(m->ms, 1.0));
        }
        out.ms[p] = median(times);
        out.nps[p] = median(rates);
    }
    engine.send("quit");
    engine.closeInput();
    engine.waitExit();
    return true;
}

std::vector<pid_t> startLoad(int count) {
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
        if (pid > 0) pids.push_back(pid);
    }
    return pids;
}

void stopLoad(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

// Every position once with one engine process; false when it did not answer.
bool searchAll(const Settings& s, const std::string& path, int threads, std::vector<Measure>& out) {
    EngineProcess engine({}, path, threads);
    for (int p = 0; p < s.positions; ++p) {
        std::optional<Measure> m = searchOnce(engine, Positions[p], s.depth);
        if (!m) return false;
        out.push_back(*m);
    }
    engine.send("quit");
    engine.closeInput();
    engine.waitExit();
    return true;
}

// --against: rounds of both programs in turn, the new to old ratios of paired searches.
int compareEngines(const Settings& s) {
    std::printf("depth %d, %d positions, %d rounds: %s against %s\n", s.depth, s.positions, s.runs, s.engine.c_str(),
                s.against.c_str());
    for (int threads : s.threads) {
        std::vector<Measure> fresh, old;
        for (int r = 0; r < s.runs; ++r) {
            const bool newFirst = r % 2 == 0;
            const bool ok = newFirst ? searchAll(s, s.engine, threads, fresh) && searchAll(s, s.against, threads, old)
                                     : searchAll(s, s.against, threads, old) && searchAll(s, s.engine, threads, fresh);
            if (!ok) {
                std::fprintf(stderr, "an engine with Threads %d did not answer\n", threads);
                return 1;
            }
        }
        const size_t n = fresh.size();
        double sumTime = 0, sumSquares = 0, sumNodes = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = std::log(fresh[i].ms / std::max(old[i].ms, 1.0));
            sumTime += t;
            sumSquares += t * t;
            sumNodes += std::log(std::max(fresh[i].nodes, 1.0) / std::max(old[i].nodes, 1.0));
        }
        const double mean = sumTime / n;
        const double spread = n > 1 ? std::sqrt(std::max(0.0, (sumSquares - n * mean * mean) / (n - 1)) / n) : 0;
        std::printf("Threads %2d: time x%.3f (standard error %.1f%%), nodes to depth x%.3f, over %zu paired searches\n",
                    threads, std::exp(mean), 100 * spread, std::exp(sumNodes / n), n);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    Settings s;
    for (int i = 1; i < argc; ++i) {
        std::string k = argv[i];
        if (k == "--pair") {
            s.pair = true;
            continue;
        }
        if (i + 1 >= argc) break;
        std::string v = argv[++i];
        if (k == "--engine") s.engine = v;
        else if (k == "--depth") s.depth = std::atoi(v.c_str());
        else if (k == "--runs") s.runs = std::max(1, std::atoi(v.c_str()));
        else if (k == "--positions") s.positions = std::clamp(std::atoi(v.c_str()), 1, PositionCount);
        else if (k == "--load") s.load = std::max(0, std::atoi(v.c_str()));
        else if (k == "--against") s.against = v;
        else if (k == "--threads") {
            s.threads.clear();
            std::stringstream list(v);
            for (std::string item; std::getline(list, item, ',');) s.threads.push_back(std::max(1, std::atoi(item.c_str())));
        }
    }
    if (!s.against.empty()) return compareEngines(s);
    std::printf("depth %d, %d positions, median of %d runs%s%s\n", s.depth, s.positions, s.runs,
                s.load ? (", " + std::to_string(s.load) + " busy processes at normal priority").c_str() : "",
                s.pair ? ", two engines at once (figures per engine)" : "");
    const std::vector<pid_t> load = startLoad(s.load);

    std::vector<PositionFigures> figures(s.threads.size());
    for (size_t t = 0; t < s.threads.size(); ++t) {
        bool ok = true;
        if (s.pair) {
            PositionFigures other;
            bool otherOk = true;
            std::thread second([&] { otherOk = measureEngine(s, s.threads[t], other); });
            ok = measureEngine(s, s.threads[t], figures[t]);
            second.join();
            ok = ok && otherOk;
            for (int p = 0; p < s.positions; ++p) {  // the mean of the two engines
                figures[t].ms[p] = (figures[t].ms[p] + other.ms[p]) / 2;
                figures[t].nps[p] = (figures[t].nps[p] + other.nps[p]) / 2;
            }
        } else {
            ok = measureEngine(s, s.threads[t], figures[t]);
        }
        if (!ok) {
            std::fprintf(stderr, "the engine with Threads %d did not answer\n", s.threads[t]);
            stopLoad(load);
            return 1;
        }
        double logSpeedup = 0, totalMs = 0;
        for (int p = 0; p < s.positions; ++p) {
            logSpeedup += std::log(figures[0].ms[p] / figures[t].ms[p]);
            totalMs += figures[t].ms[p];
        }
        std::printf("Threads %2d: time to depth %8.0f ms in all, speedup %.2f (geometric mean), median nps %.0f (x%.2f)\n",
                    s.threads[t], totalMs, std::exp(logSpeedup / s.positions), median(figures[t].nps),
                    median(figures[t].nps) / median(figures[0].nps));
        std::fflush(stdout);
    }
    stopLoad(load);
    return 0;
}
