// Set-up cost of the engine's helper processes: an engine with its default
// Threads answers a plain "isready" (which launches every child), and once each
// child sleeps with its set-up done, the processor time and minor page faults
// each has had so far (its whole life: the launch, the program's start and the
// set-up), with the master's own; medians over the runs.
//
//   child_setup_cost [--engine PATH] [--runs N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/engine_process.h"
#include "tests/support/process_tree.h"
#include "tools/tool_flags.h"

namespace {

// Minor page faults of a process so far (field 10 of /proc/<pid>/stat).
long minorFaults(int pid) {
    const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 10 && rest >> field; ++i)
        if (i == 10) return std::atol(field.c_str());
    return 0;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string engineBinary = TOLM_BINARY;
    int runs = 10;
    ToolFlags("child_setup_cost", "Processor time and page faults of each helper process's set-up.")
        .engine(engineBinary)
        .number("--runs", "N", "starts of the engine (10)", runs, 1)
        .read(argc, argv);
    std::vector<double> childMs, childFaults, masterMs, masterFaults;
    size_t children = 0;
    for (int run = 0; run < runs; ++run) {
        EngineProcess engine({}, engineBinary, 0);  // the default Threads: every processor
        engine.send("isready");
        if (!engine.expect("readyok")) {
            std::fprintf(stderr, "no readyok\n");
            return 1;
        }
        std::vector<ProcessInfo> found = childrenOf(engine.pid());
        children = found.size();
        for (const ProcessInfo& child : found) {
            for (int wait = 0; wait < 2000 && !waitsOnFutex(child.pid); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            childMs.push_back(processorMs(child.pid));
            childFaults.push_back(static_cast<double>(minorFaults(child.pid)));
        }
        masterMs.push_back(processorMs(engine.pid()));
        masterFaults.push_back(static_cast<double>(minorFaults(engine.pid())));
        engine.send("quit");
        engine.waitExit();
    }
    std::printf("%d runs, %zu children each: child %.3f ms, %.0f minor faults; master %.2f ms, %.0f minor faults (medians)\n",
                runs, children, median(childMs), median(childFaults), median(masterMs), median(masterFaults));
    return 0;
}
