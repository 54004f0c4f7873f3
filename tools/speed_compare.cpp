// Speed of two engine binaries on the same work, run alternately in one
// process so that a noisy machine slows both alike: the built-in bench and
// "go depth N" from a few fixed positions. Prints the medians of each and
// the ratio new/old of nodes per second, by the clock and by the processor
// time the engine used (less hurt when other work crowds the machine; for
// the bench it includes the start-up); also checks that both searched the
// same number of nodes (a speed change must not change the tree).
//
//   speed_compare --old PATH [--new PATH] [--rounds R] [--depth N] [--no-bench] [--no-depth]
//                 [--new-option NAME=VALUE]
//
// --new-option gives the new binary that option before its work (both then run
// the bench inside the command loop, as the option needs): the old and the new
// may be the same binary, to measure what the option costs.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/engine_process.h"
#include "tests/support/info_line.h"
#include "tools/tool_flags.h"

namespace {

using Clock = std::chrono::steady_clock;

// A depth search of a slow build may take minutes.
constexpr int LongWaitMs = 600000;

// Opening, middlegame, a tactical position and an endgame.
const char* const DepthPositions[] = {
    "startpos",
    "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 6k1/pp3ppp/4p3/2P5/1P1r4/P3K3/5PPP/2R5 b - - 0 30",
};

unsigned long long numberAfter(const std::string& line, const char* word) {
    size_t at = line.find(word);
    return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + std::strlen(word), nullptr, 10);
}

struct Run {
    unsigned long long nodes = 0;
    double ms = 0;     // wall clock
    double cpuMs = 0;  // user and system time of the engine process
    double nps() const { return ms > 0 ? nodes * 1000.0 / ms : 0; }
    double cpuNps() const { return cpuMs > 0 ? nodes * 1000.0 / cpuMs : 0; }
};

// Processor time of all reaped children so far.
double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The bench's own figures: its search time excludes start-up.
bool runBench(const std::string& path, Run& run) {
    const double cpuBefore = childrenCpuMs();
    EngineProcess engine({"bench"}, path);
    auto timeLine = engine.expect("Total time (ms):", LongWaitMs);
    auto nodesLine = engine.expect("Nodes searched:", LongWaitMs);
    if (!timeLine || !nodesLine) return false;
    run.ms = static_cast<double>(numberAfter(*timeLine, ":"));
    run.nodes = numberAfter(*nodesLine, ":");
    if (!engine.waitExit()) return false;
    run.cpuMs = childrenCpuMs() - cpuBefore;
    return true;
}

// The bench inside the command loop of a one-process engine, after the option
// line (none when empty).
bool runBenchInLoop(const std::string& path, const std::string& option, Run& run) {
    const double cpuBefore = childrenCpuMs();
    EngineProcess engine({}, path);
    if (!option.empty()) engine.send(option);
    engine.send("bench");
    auto timeLine = engine.expect("Total time (ms):", LongWaitMs);
    auto nodesLine = engine.expect("Nodes searched:", LongWaitMs);
    if (!timeLine || !nodesLine) return false;
    run.ms = static_cast<double>(numberAfter(*timeLine, ":"));
    run.nodes = numberAfter(*nodesLine, ":");
    engine.send("quit");
    if (!engine.waitExit()) return false;
    run.cpuMs = childrenCpuMs() - cpuBefore;
    return true;
}

// Time from the go line to the bestmove line, with the tables cleared first.
bool runDepth(const std::string& path, const std::string& option, const char* position, int depth, Run& run) {
    const double cpuBefore = childrenCpuMs();
    EngineProcess engine({}, path);
    engine.send("uci");
    // The one-process search with the hash size of the bench.
    engine.send("setoption name Threads value 1");
    engine.send("setoption name Hash value 16");
    if (!option.empty()) engine.send(option);
    engine.send("ucinewgame");
    engine.send(std::string("position ") + position);
    engine.send("isready");
    if (!engine.expect("readyok")) return false;
    auto start = Clock::now();
    engine.send("go depth " + std::to_string(depth));
    const std::optional<std::string> final = finalInfoLine(engine.readUntilPrefix("bestmove", LongWaitMs));
    const std::optional<long long> nodes = final ? infoNumber(*final, "nodes") : std::nullopt;
    if (!nodes) return false;
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.nodes = static_cast<unsigned long long>(*nodes);
    engine.send("quit");
    if (!engine.waitExit()) return false;
    run.cpuMs = childrenCpuMs() - cpuBefore;
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    std::string name;
    std::vector<double> oldNps, newNps, oldMs, newMs, oldCpuNps, newCpuNps;
    std::vector<double> pairRatios;  // new/old of runs made back to back
    unsigned long long oldNodes = 0, newNodes = 0;
};

void report(const Series& s) {
    double o = median(s.oldNps), n = median(s.newNps);
    double oc = median(s.oldCpuNps), nc = median(s.newCpuNps);
    std::printf("%-9s old %8.0f nps %6.0f ms  new %8.0f nps %6.0f ms  ratio %.3f  cpu %.3f  paired %.3f  nodes %llu%s\n",
                s.name.c_str(), o, median(s.oldMs), n, median(s.newMs), o > 0 ? n / o : 0.0, oc > 0 ? nc / oc : 0.0,
                median(s.pairRatios), s.newNodes,
                s.oldNodes == s.newNodes ? "" : (" (old " + std::to_string(s.oldNodes) + ", differs)").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string oldPath, newPath = TOLM_BINARY;
    int rounds = 5, depth = 16;
    bool bench = true, depthRuns = true;
    std::string newOption;  // a setoption line for the new binary
    ToolFlags("speed_compare", "Nodes per second of two engine programs on the same work, run in turns.")
        .engine(oldPath, "--old", "the engine program to compare against (required)")
        .engine(newPath, "--new", "the engine program measured (this build's tolm)")
        .number("--rounds", "R", "rounds of every piece of work on both programs (5)", rounds, 1)
        .number("--depth", "N", "the depth of the \"go depth\" searches (16)", depth, 1)
        .toggle("--no-bench", "leave out the built-in bench", bench, false)
        .toggle("--no-depth", "leave out the \"go depth\" searches", depthRuns, false)
        .value("--new-option", "NAME=VALUE", "an option the new program gets first (what it costs)",
               [&newOption](const char* v) {
                   const std::string text = v;
                   const size_t equals = text.find('=');
                   if (equals == std::string::npos || equals == 0) return false;
                   newOption = "setoption name " + text.substr(0, equals) + " value " + text.substr(equals + 1);
                   return true;
               })
        .read(argc, argv);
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
        (isNew ? s.newCpuNps : s.oldCpuNps).push_back(r.cpuNps());
        (isNew ? s.newNodes : s.oldNodes) = r.nodes;
    };

    // Each piece of work runs on both binaries back to back, the order switching
    // every time, so that a slow phase of the machine hits both alike.
    bool newFirst = false;
    auto runPair = [&](auto&& run, Series& series, Run totals[2]) {
        Run r[2];  // [0] old, [1] new
        for (int turn = 0; turn < 2; ++turn) {
            const bool isNew = (turn == 0) == newFirst;
            const std::string& path = isNew ? newPath : oldPath;
            if (!run(path, isNew ? newOption : std::string(), r[isNew])) {
                std::fprintf(stderr, "speed_compare: a run of %s failed\n", path.c_str());
                std::exit(1);
            }
            record(series, isNew, r[isNew]);
        }
        newFirst = !newFirst;
        series.pairRatios.push_back(r[0].nps() > 0 ? r[1].nps() / r[0].nps() : 0);
        for (int i = 0; totals && i < 2; ++i) {
            totals[i].nodes += r[i].nodes;
            totals[i].ms += r[i].ms;
            totals[i].cpuMs += r[i].cpuMs;
        }
    };
    for (int round = 0; round < rounds; ++round) {
        if (bench)
            runPair(
                [&](const std::string& path, const std::string& option, Run& r) {
                    return newOption.empty() ? runBench(path, r) : runBenchInLoop(path, option, r);
                },
                benchSeries, nullptr);
        if (depthRuns) {
            Run totals[2];
            for (size_t p = 0; p < positionCount; ++p)
                runPair(
                    [&](const std::string& path, const std::string& option, Run& r) {
                        return runDepth(path, option, DepthPositions[p], depth, r);
                    },
                    depthSeries[p], totals);
            record(depthTotal, false, totals[0]);
            record(depthTotal, true, totals[1]);
            depthTotal.pairRatios.push_back(totals[0].nps() > 0 ? totals[1].nps() / totals[0].nps() : 0);
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }

    std::printf("old: %s\nnew: %s%s%s\nmedians over %d rounds, depth %d: nodes per second new/old by the clock "
                "(ratio), by processor time (cpu), and of back-to-back pairs (paired)\n",
                oldPath.c_str(), newPath.c_str(), newOption.empty() ? "" : " with ", newOption.c_str(), rounds, depth);
    if (bench) report(benchSeries);
    if (depthRuns) {
        for (const Series& s : depthSeries) report(s);
        report(depthTotal);
    }
    bool same = benchSeries.oldNodes == benchSeries.newNodes && depthTotal.oldNodes == depthTotal.newNodes;
    if (!same) std::printf("node counts differ: the two binaries search different trees\n");
    return 0;
}
