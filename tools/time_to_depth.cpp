// Time to depth: how long "go depth N" from a position takes, from the go line
// to the bestmove line, median over repeated runs with the tables cleared
// between them.
//
//   time_to_depth [--engine PATH] [--depth N] [--runs R] [--fen FEN]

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

// A deep search on a slow build may take minutes.
constexpr int PatienceMs = 600000;

}  // namespace

int main(int argc, char** argv) {
    std::string engineBinary = TOLM_BINARY, fen;
    int depth = 16, runs = 5;
    ToolFlags("time_to_depth", "How long \"go depth N\" from a position takes, median over repeated runs.")
        .engine(engineBinary)
        .number("--depth", "N", "the depth of every search (16)", depth)
        .number("--runs", "R", "searches, the tables cleared between them (5)", runs, 1)
        .text("--fen", "FEN", "the position (the start position)", fen)
        .read(argc, argv);
    EngineProcess engine({}, engineBinary);
    std::vector<double> times;
    std::string nodesLine;
    for (int r = 0; r < runs; ++r) {
        engine.send("ucinewgame");
        engine.send("isready");
        if (!engine.expect("readyok", PatienceMs)) return 1;
        engine.send(fen.empty() ? "position startpos" : "position fen " + fen);
        auto start = Clock::now();
        engine.send("go depth " + std::to_string(depth));
        const std::optional<std::string> final = finalInfoLine(engine.readUntilPrefix("bestmove", PatienceMs));
        if (!final) return 1;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        nodesLine = *final;
    }
    engine.send("quit");
    engine.closeInput();
    engine.waitExit();
    std::sort(times.begin(), times.end());
    std::printf("go depth %d over %d runs: median %.0f ms, min %.0f ms, max %.0f ms (%s)\n", depth, runs,
                times[times.size() / 2], times.front(), times.back(), nodesLine.c_str());
    return 0;
}
