// Parallel search benchmark: time to depth and nodes per second with 1, 2, 4,
// 8 ... processes over a fixed set of positions, the median of several runs
// for each position, and the geometric-mean time-to-depth speedup over the
// first process count. Then, from the engine's "counters" lines, where the
// time went: the nodes to depth (the tree's growth), per search the split
// points prepared, opened and joined, joins, moves taken back and the nodes
// children had spent on them, remote cutoffs and lock waits; per child the
// shares of the search spent joined, spinning without work and off the processor,
// and the node rate of a working process against one process alone: the rate
// over the first count's, divided by 1 + the children's joined shares (the
// first count should be 1), and each process's own rate apart: the master's
// nodes over its search time, a child's nodes over its joined time, against
// the first count's master. Optional: normal-priority busy processes loading the
// machine meanwhile (--load), or two engines searching at the same time
// (--pair, figures per engine) to see processor placement collide.
// With --against OLD: the engine and the program OLD take turns (a round is
// every position once with each, a fresh engine each time) and every search is
// paired with OLD's of the same round: the geometric means of the time and node
// ratios with their standard error. The time to a depth of one search varies a
// lot with several processes (the tree follows their timing), so only many
// paired searches show a change of a few per cent.
//
// With --failhigh TRIES: TRIES searches of the start position at "go movetime
// MS" (--movetime, 1000) per process count, counting those whose bestmove is
// not the first move of the last line, those that ended in the full
// re-search of a root move that had failed high, and whether that move is
// still the best when its iteration is searched to the end ("go depth D").
//
//   parallel_speedup [--engine PATH] [--depth D] [--runs R] [--threads 1,2,4,8]
//                    [--positions N] [--load L] [--pair] [--against OLD]
//                    [--failhigh TRIES] [--movetime MS]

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
#include "tools/tool_flags.h"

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
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 9",
    "r1bq1rk1/pppnn1bp/3p2p1/3Ppp2/2P1P3/2N2P2/PP2B1PP/R1BQNRK1 w - - 0 10",
    "r4rk1/pp3ppp/2n1b3/2bp4/8/2N1BN2/PP3PPP/R4RK1 w - - 0 14",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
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
    int failHighTries = 0;
    int moveTime = 1000;
    std::vector<int> threads = {1, 2, 4, 8};
};

// The value after the word key in line ("nodes 123"), or fallback.
double field(const std::string& line, const std::string& key, double fallback = 0) {
    const std::string spaced = " " + key + " ";
    size_t at = line.find(spaced);
    if (at == std::string::npos) return fallback;
    return std::strtod(line.c_str() + at + spaced.size(), nullptr);
}

// The word after key in line, or "".
std::string word(const std::string& line, const std::string& key) {
    const std::string spaced = " " + key + " ";
    size_t at = line.find(spaced);
    if (at == std::string::npos) return {};
    std::istringstream rest(line.substr(at + spaced.size()));
    std::string w;
    rest >> w;
    return w;
}

// A search's lines up to its bestmove: the node count of the final line, the
// first move of the last line with a variation, and the move played.
struct SearchEnd {
    bool answered = false;
    double nodes = 0;
    std::string lastPvMove;
    std::string bestMove;
};

SearchEnd readSearchEnd(EngineProcess& engine) {
    SearchEnd end;
    for (const std::string& line : engine.readUntilPrefix("bestmove", PatienceMs)) {
        if (line.rfind("bestmove", 0) == 0) {
            end.answered = true;
            end.bestMove = word(" " + line, "bestmove");
        } else if (line.rfind("info", 0) == 0) {
            if (line.find(" nodes ") != std::string::npos) end.nodes = field(line, "nodes");
            if (line.find(" pv ") != std::string::npos) end.lastPvMove = word(line, "pv");
        }
    }
    return end;
}

// The engine's "counters" lines: the master's and one per child slot.
struct Counters {
    std::string master;
    std::string failHigh;
    std::vector<std::string> children;
};

Counters readCounters(EngineProcess& engine) {
    Counters c;
    for (const std::string& line : engine.exchange("counters", PatienceMs)) {
        if (line.rfind("counters master", 0) == 0) c.master = line;
        else if (line.rfind("counters failhigh", 0) == 0) c.failHigh = line;
        else if (line.rfind("counters slot", 0) == 0) c.children.push_back(line);
    }
    return c;
}

// One "go depth" from a cleared engine: time to the bestmove line, nodes of the final line.
std::optional<Measure> searchOnce(EngineProcess& engine, const char* fen, int depth) {
    engine.send("ucinewgame");
    engine.send("isready");
    if (!engine.expect("readyok", PatienceMs)) return std::nullopt;
    engine.send(std::string("position fen ") + fen);
    auto start = Clock::now();
    engine.send("go depth " + std::to_string(depth));
    const SearchEnd end = readSearchEnd(engine);
    if (!end.answered) return std::nullopt;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return Measure{ms, end.nodes};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Per position: the median time and the median node rate over the runs.
struct PositionFigures {
    std::vector<double> ms;
    std::vector<double> nps;
    std::vector<double> nodes;
    double allNodes = 0;  // of every search, for the counters
    Counters counters;
};

bool measureEngine(const Settings& s, int threads, PositionFigures& out) {
    EngineProcess engine({}, s.engine, threads);
    out.ms.assign(s.positions, 0);
    out.nps.assign(s.positions, 0);
    out.nodes.assign(s.positions, 0);
    for (int p = 0; p < s.positions; ++p) {
        std::vector<double> times, rates, nodes;
        for (int r = 0; r < s.runs; ++r) {
            std::optional<Measure> m = searchOnce(engine, Positions[p], s.depth);
            if (!m) return false;
            times.push_back(m->ms);
            rates.push_back(m->nodes * 1000 / std::max(m->ms, 1.0));
            nodes.push_back(m->nodes);
            out.allNodes += m->nodes;
        }
        out.ms[p] = median(times);
        out.nps[p] = median(rates);
        out.nodes[p] = median(nodes);
    }
    out.counters = readCounters(engine);
    engine.send("quit");
    engine.closeInput();
    engine.waitExit();
    return true;
}

// A child's share of the master's search time that it spent joined to a split point.
double joinedShare(const std::string& child) {
    const double joined = field(child, "joinedns"), spinning = field(child, "spinningns");
    return joined / std::max(joined + spinning, 1.0);
}

// Nodes per second from a counters line's node and time fields; 0 without them.
double ownRate(const std::string& line, const char* nodes, const char* ns) {
    const double time = field(line, ns);
    return time > 0 ? field(line, nodes) * 1e9 / time : 0;
}

// The counters of one engine, per search and per child, under its figures line.
void printCounters(const Counters& c, double totalNodes) {
    if (c.master.empty()) return;  // an engine without the command
    const double searches = std::max(field(c.master, "searches"), 1.0);
    double joins = 0, stoppedNodes = 0, takenBackNodes = 0, lockWaits = field(c.master, "lockwaits"),
           lockNs = field(c.master, "lockwaitns");
    for (const std::string& child : c.children) {
        joins += field(child, "joins");
        stoppedNodes += field(child, "stoppednodes");
        takenBackNodes += field(child, "takenbacknodes");
        lockWaits += field(child, "lockwaits");
        lockNs += field(child, "lockwaitns");
    }
    const double nodesPerSearch = totalNodes / searches;
    std::printf("  per search: %.0f nodes; split points %.0f prepared, %.0f opened, %.0f joined by a child; %.0f joins;"
                " %.1f taken back (%.0f child nodes, %.2f%%); %.0f child nodes on stopped joins (%.2f%%);"
                " %.1f remote cutoffs; %.0f lock waits, %.2f ms in all\n",
                nodesPerSearch, field(c.master, "prepared") / searches, field(c.master, "opened") / searches,
                field(c.master, "joined") / searches, joins / searches, field(c.master, "takenback") / searches,
                takenBackNodes / searches, 100 * takenBackNodes / std::max(totalNodes, 1.0), stoppedNodes / searches,
                100 * stoppedNodes / std::max(totalNodes, 1.0), field(c.master, "remotecutoffs") / searches,
                lockWaits / searches, lockNs / searches / 1e6);
    for (const std::string& child : c.children) {
        const double joined = field(child, "joinedns"), spinning = field(child, "spinningns");
        const double busy = std::max(joined + spinning, 1.0);
        const double off = std::max(0.0, busy - field(child, "busycpums") * 1e6);
        std::printf("  slot %2d: joined %5.1f%%, spinning without work %5.1f%%, off the processor %5.1f%%"
                    " (of %.1f s while the master searched)\n",
                    static_cast<int>(field(child, "slot")), 100 * joined / busy, 100 * spinning / busy,
                    100 * off / busy, busy / 1e9);
    }
}

// --failhigh: searches of the start position at a fixed move time.
int failHighTries(const Settings& s) {
    std::printf("start position, go movetime %d, %d tries per process count\n", s.moveTime, s.failHighTries);
    for (int threads : s.threads) {
        EngineProcess engine({}, s.engine, threads);
        int otherMove = 0, unfinished = 0, heldUp = 0, otherMoveUnfinished = 0;
        for (int t = 0; t < s.failHighTries; ++t) {
            engine.send("ucinewgame");
            const std::vector<std::string> answer = engine.exchange("position startpos", PatienceMs);
            if (!answer.empty() && answer.back() == "<no readyok>") {
                std::fprintf(stderr, "the engine with Threads %d did not answer\n", threads);
                return 1;
            }
            engine.send("go movetime " + std::to_string(s.moveTime));
            const SearchEnd end = readSearchEnd(engine);
            if (!end.answered) {
                std::fprintf(stderr, "no bestmove with Threads %d\n", threads);
                return 1;
            }
            const Counters c = readCounters(engine);
            const bool cut = !c.failHigh.empty() && field(c.failHigh, "search") == field(c.master, "searches");
            const bool other = end.bestMove != end.lastPvMove;
            otherMove += other;
            unfinished += cut;
            otherMoveUnfinished += other && cut;
            if (!cut) continue;
            // The interrupted iteration to its end, on the same tables.
            const std::string move = word(c.failHigh, "move");
            const int depth = static_cast<int>(field(c.failHigh, "depth"));
            engine.send("go depth " + std::to_string(depth));
            const SearchEnd full = readSearchEnd(engine);
            if (!full.answered) return 1;
            heldUp += full.bestMove == move;
            std::printf("  Threads %d try %d: bestmove %s, last line's move %s, cut short at depth %d; searched to the end: %s\n",
                        threads, t + 1, end.bestMove.c_str(), end.lastPvMove.c_str(), depth, full.bestMove.c_str());
        }
        std::printf("Threads %2d: %d of %d played a move other than the last line's first; %d ended in an unfinished"
                    " fail-high re-search (%d of those with another move); %d of them held up at the end of the iteration\n",
                    threads, otherMove, s.failHighTries, unfinished, otherMoveUnfinished, heldUp);
        std::fflush(stdout);
        engine.send("quit");
        engine.closeInput();
        engine.waitExit();
    }
    return 0;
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
    ToolFlags("parallel_speedup", "Time to depth, speedup and nodes per second of the parallel search.")
        .engine(s.engine)
        .number("--depth", "D", "the depth of every search (16)", s.depth)
        .number("--runs", "R", "runs per position, of which the median is taken (3)", s.runs, 1)
        .numbers("--threads", "N,N...", "the Threads values, the first the base of the speedup (1,2,4,8)", s.threads, 1)
        .number("--positions", "N", "how many of the fixed positions (all)", s.positions, 1, PositionCount)
        .number("--load", "L", "busy processes at normal priority meanwhile (0)", s.load, 0)
        .toggle("--pair", "two engines searching at the same time, figures per engine", s.pair)
        .engine(s.against, "--against", "take turns with this older program, paired ratios of time and nodes")
        .number("--failhigh", "TRIES", "searches at a fixed move time counting unfinished fail-highs (0: none)",
                s.failHighTries, 0)
        .number("--movetime", "MS", "the move time of the --failhigh searches (1000)", s.moveTime, 1)
        .read(argc, argv);
    if (!s.against.empty()) return compareEngines(s);
    if (s.failHighTries > 0) return failHighTries(s);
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
        double logSpeedup = 0, totalMs = 0, totalNodes = 0;
        for (int p = 0; p < s.positions; ++p) {
            logSpeedup += std::log(figures[0].ms[p] / figures[t].ms[p]);
            totalMs += figures[t].ms[p];
            totalNodes += figures[t].nodes[p];
        }
        double firstNodes = 0;
        for (int p = 0; p < s.positions; ++p) firstNodes += figures[0].nodes[p];
        std::printf("Threads %2d: time to depth %8.0f ms in all, speedup %.2f (geometric mean), median nps %.0f (x%.2f)\n",
                    s.threads[t], totalMs, std::exp(logSpeedup / s.positions), median(figures[t].nps),
                    median(figures[t].nps) / median(figures[0].nps));
        std::printf("  nodes to depth %.0f in all (x%.3f)\n", totalNodes, totalNodes / std::max(firstNodes, 1.0));
        // A child searches only while joined: the node rate over the processes'
        // working time, the master's whole search and each child's joined share,
        // is the rate of one working process against one process alone.
        if (t > 0 && !figures[t].counters.children.empty()) {
            double shares = 0;
            std::string list;
            for (const std::string& child : figures[t].counters.children) {
                shares += joinedShare(child);
                char text[16];
                std::snprintf(text, sizeof text, "%s%.3f", list.empty() ? "" : " ", joinedShare(child));
                list += text;
            }
            const double ratio = median(figures[t].nps) / std::max(median(figures[0].nps), 1.0);
            std::printf("  joined shares %s (sum %.3f); per working process x%.2f / (1 + %.3f) = %.3f of one alone\n",
                        list.c_str(), shares, ratio, shares, ratio / (1 + shares));
        }
        // Each process's own rate against the first count's master: the
        // master over its searches, every child over its joins.
        const double baseRate = ownRate(figures[0].counters.master, "ownnodes", "searchns");
        if (t > 0 && baseRate > 0) {
            const Counters& c = figures[t].counters;
            std::string list;
            double nodes = 0, ns = 0;
            for (const std::string& child : c.children) {
                nodes += field(child, "joinednodes");
                ns += field(child, "joinedns");
                char text[16];
                std::snprintf(text, sizeof text, " %.3f", ownRate(child, "joinednodes", "joinedns") / baseRate);
                list += text;
            }
            std::printf("  own node rates of one alone: master %.3f; children while joined%s (all %.3f)\n",
                        ownRate(c.master, "ownnodes", "searchns") / baseRate, list.c_str(),
                        nodes / std::max(ns, 1.0) * 1e9 / baseRate);
        }
        // The counters cover every search of the engine: the runs of all positions.
        printCounters(figures[t].counters, figures[t].allNodes);
        std::fflush(stdout);
    }
    stopLoad(load);
    return 0;
}
