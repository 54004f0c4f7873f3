// Idle cost of the engine's processes: an engine with the given Threads waits
// for commands for a while; the processor time and the wake-ups (voluntary
// context switches) of the master and all its children over that time.
//
//   idle_cost [--engine PATH] [--threads N] [--seconds S]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/engine_process.h"
#include "tests/support/process_tree.h"
#include "tools/tool_flags.h"

int main(int argc, char** argv) {
    std::string engineBinary = TOLM_BINARY;
    int threads = 15, seconds = 10;
    ToolFlags("idle_cost", "Processor time and wake-ups of an idle engine's processes.")
        .engine(engineBinary)
        .number("--threads", "N", "the Threads option (15)", threads, 1)
        .number("--seconds", "S", "how long the engine waits for commands (10)", seconds, 1)
        .read(argc, argv);
    EngineProcess engine({}, engineBinary, threads);
    // A search first, so that the children have been woken once and gone back to sleep.
    engine.send("go depth 12");
    if (!engine.expect("bestmove", 60000)) return 1;
    engine.send("isready");
    if (!engine.expect("readyok")) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::vector<int> pids = {engine.pid()};
    for (const ProcessInfo& child : childrenOf(engine.pid())) pids.push_back(child.pid);
    std::vector<double> ms0;
    std::vector<long> switches0;
    for (int pid : pids) {
        ms0.push_back(processorMs(pid));
        switches0.push_back(voluntarySwitches(pid));
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double ms = 0;
    long switches = 0;
    for (size_t i = 0; i < pids.size(); ++i) {
        ms += processorMs(pids[i]) - ms0[i];
        switches += voluntarySwitches(pids[i]) - switches0[i];
    }
    std::printf("%zu processes idle for %d s: %.2f ms of processor time in all (%.4f%% of one processor), "
                "%ld wake-ups (%.1f per process and second)\n",
                pids.size(), seconds, ms, 100.0 * ms / (1000.0 * seconds), switches,
                static_cast<double>(switches) / static_cast<double>(pids.size()) / seconds);
    engine.send("quit");
    engine.closeInput();
    engine.waitExit();
    return 0;
}
