// Start-up benchmark: time from starting the engine to its banner (all tables
// built), median over repeated runs.
//
//   startup_bench [--engine PATH] [--runs N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/engine_process.h"
#include "tools/tool_flags.h"

namespace {

// Milliseconds from the start to the first line, or -1 when none came.
double startOnce(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    EngineProcess engine({}, path);
    if (!engine.readLine(5000)) return -1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    engine.closeInput();  // end of input ends the engine
    engine.waitExit();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    std::string engine = TOLM_BINARY;
    int runs = 21;
    ToolFlags("startup_bench", "Time from starting the engine to its banner, median over repeated runs.")
        .engine(engine)
        .number("--runs", "N", "starts of the engine (21)", runs, 1)
        .read(argc, argv);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double t = startOnce(engine);
        if (t < 0) {
            std::fprintf(stderr, "the engine wrote no banner\n");
            return 1;
        }
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    std::printf("start-up to banner over %d runs: median %.1f ms, min %.1f ms, max %.1f ms\n", runs,
                times[times.size() / 2], times.front(), times.back());
    return 0;
}
