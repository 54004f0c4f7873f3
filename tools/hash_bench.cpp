// Hash memory benchmark: what a large new table costs a user, driven over pipes
// like a GUI. For each thread count, over fresh engines:
//   - time to "readyok" after "setoption name Hash value MB";
//   - "isready" answered during "go infinite" on that fresh table;
//   - "ucinewgame" + "isready" with the used table;
//   - a game of "go wtime 1000 btime 1000" moves on a fresh table: each move's
//     time from "go" to "bestmove" against the engine's hard limit for that
//     clock (half the clock kept in reserve, a third of the rest: 166 ms).
//
//   hash_bench [--engine PATH] [--hash MB] [--threads 1,4] [--runs N] [--moves N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/engine_process.h"
#include "tools/tool_flags.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int AllotmentMs = (1000 - 500) / 3;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Samples {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
    size_t over(double limit) const {
        return static_cast<size_t>(std::count_if(values.begin(), values.end(), [&](double v) { return v > limit; }));
    }
};

struct Figures {
    Samples setHash, readyInSearch, newGame, moves;
    int failures = 0;
};

// Milliseconds from sending command (with "isready") to "readyok", -1 when none came.
double timedReady(EngineProcess& engine, const std::string& command) {
    const auto start = Clock::now();
    if (!command.empty()) engine.send(command);
    engine.send("isready");
    if (!engine.expect("readyok", 60000)) return -1;
    return msSince(start);
}

void oneRun(const std::string& binary, int hashMb, int threads, int moves, Figures& f) {
    EngineProcess engine({}, binary, threads);
    if (timedReady(engine, "") < 0) {
        ++f.failures;
        return;
    }
    double t = timedReady(engine, "setoption name Hash value " + std::to_string(hashMb));
    if (t < 0) {
        ++f.failures;
        return;
    }
    f.setHash.add(t);

    // A fresh table under an analysis: a GUI asks "isready" now and then.
    engine.send("position startpos");
    engine.send("go infinite");
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        t = timedReady(engine, "");
        if (t < 0) {
            ++f.failures;
            return;
        }
        f.readyInSearch.add(t);
    }
    engine.send("stop");
    if (!engine.expect("bestmove", 60000)) {
        ++f.failures;
        return;
    }
    t = timedReady(engine, "ucinewgame");
    if (t < 0) {
        ++f.failures;
        return;
    }
    f.newGame.add(t);

    // A game on a fresh table at a one-second clock for both sides.
    engine.send("setoption name Hash value " + std::to_string(hashMb == 1 ? 2 : hashMb / 2));
    if (timedReady(engine, "setoption name Hash value " + std::to_string(hashMb)) < 0) {
        ++f.failures;
        return;
    }
    std::string position = "position startpos moves";
    for (int i = 0; i < moves; ++i) {
        engine.send(position);
        const auto start = Clock::now();
        engine.send("go wtime 1000 btime 1000");
        std::optional<std::string> best = engine.expect("bestmove", 60000);
        if (!best) {
            ++f.failures;
            return;
        }
        f.moves.add(msSince(start));
        const std::string move = best->substr(9, best->find(' ', 9) - 9);
        if (move == "(none)" || move == "0000") break;
        position += " " + move;
    }
    t = timedReady(engine, "ucinewgame");
    if (t >= 0) f.newGame.add(t);
    engine.send("quit");
    engine.waitExit();
}

}  // namespace

int main(int argc, char** argv) {
    std::string binary = TOLM_BINARY;
    int hashMb = 1024, runs = 3, moves = 20;
    std::vector<int> threadCounts = {1, 4};
    ToolFlags("hash_bench", "What a large new hash table costs a user, driven over pipes like a GUI.")
        .engine(binary)
        .number("--hash", "MB", "the Hash option of every engine (1024)", hashMb, 1)
        .numbers("--threads", "N,N...", "the Threads values, one series each (1,4)", threadCounts, 1)
        .number("--runs", "N", "fresh engines per Threads value (3)", runs, 1)
        .number("--moves", "N", "moves of the timed game per run (20)", moves, 1)
        .read(argc, argv);
    int failures = 0;
    for (int threads : threadCounts) {
        Figures f;
        for (int r = 0; r < runs; ++r) oneRun(binary, hashMb, threads, moves, f);
        failures += f.failures;
        std::printf("Hash %d, Threads %d, %d runs%s\n", hashMb, threads, runs,
                    f.failures ? " (some failed: no answer)" : "");
        std::printf("  setoption Hash to readyok:    median %7.1f ms, max %7.1f ms\n", f.setHash.median(),
                    f.setHash.max());
        std::printf("  isready in go infinite:       median %7.1f ms, max %7.1f ms, %zu of %zu over 50 ms\n",
                    f.readyInSearch.median(), f.readyInSearch.max(), f.readyInSearch.over(50),
                    f.readyInSearch.values.size());
        std::printf("  ucinewgame + isready:         median %7.1f ms, max %7.1f ms, %zu of %zu over 300 ms\n",
                    f.newGame.median(), f.newGame.max(), f.newGame.over(300), f.newGame.values.size());
        std::printf("  go wtime 1000 btime 1000:     median %7.1f ms, max %7.1f ms, %zu of %zu over %d ms\n",
                    f.moves.median(), f.moves.max(), f.moves.over(AllotmentMs), f.moves.values.size(),
                    AllotmentMs);
    }
    return failures ? 1 : 0;
}
