// Program entry: the start-up of the master (processor test, role, tables,
// new-game reset, banner), its restart after Hash, Threads or Large memory
// pages changes, and the idle command loop. The hash memory and the children
// wait for the first command that needs them (driver/search_set_up).
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "driver/bench.h"
#include "driver/command_loop.h"
#include "driver/engine_state.h"
#include "driver/search_hooks.h"
#include "driver/search_set_up.h"
#include "driver/version.h"
#include "parallel/child_work_loop.h"
#include "parallel/hash_memory.h"
#include "parallel/process_model.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/output.h"
#include "platform/process.h"
#include "search/root_search.h"

namespace {

// Run at the first start and after every restart.
void startMaster() {
    noteStart();
    if (startCount == 0) freshProcessReset();
    else newGameReset(false);
    ++startCount;
}

// A child builds its own tables, opens the shared ones and helps for ever.
// It installs no search hooks: it reads no input and writes nothing.
[[noreturn]] void childMain(int slot) {
    setUpChild(slot);
    initTables();
    allocateHash();
    freshProcessReset();
    for (;;) childWorkLoop();
}

[[noreturn]] void idleLoop() {
    for (;;) {
        if (!readLine(commandLine, CommandLineSize)) endOfInput();
        // A search that has ended by itself and waits for "stop" is still a search.
        if (resultPending) processSearchCommand();
        else processCommand();
    }
}

}  // namespace

int main(int argc, char** argv) {
    hardwarePopCount = detectHardwarePopCount();

    // The role: "child <master pid> <slot>" starts a helper of the parallel search.
    if (argc >= 4 && std::strncmp(argv[1], "child", 5) == 0) {
        isChildProcess = true;
        masterProcessId = std::atoi(argv[2]);
        childMain(std::atoi(argv[3]));
    }
    masterProcessId = ownProcessId();
    processorCount = logicalProcessorCount();
    // "tolm bench" from the shell searches with this process alone.
    const bool benchRun = argc >= 2 && std::strcmp(argv[1], "bench") == 0;
    options.processCount = benchRun ? 1 : maxProcessCount();
    setUpMaster();

    initTables();

    installSearchHooks();
    // Nothing is written before the banner, not even the hash memory's messages.
    writeOutput("%s %s\n", EngineName, EngineVersion);
    if (benchRun) {
        startMaster();
        prepareSearch();
        benchCommand();
        return 0;
    }
    for (;;) {
        try {
            startMaster();
            idleLoop();
        } catch (const RestartRequested&) {
            restartProcesses();
        }
    }
}
