// Program entry: the start-up of the master (processor test, role, tables, hash
// memory, new-game reset, banner), its restart after Hash, Threads or Large
// memory pages changes, and the idle command loop.
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "driver/bench.h"
#include "driver/command_loop.h"
#include "driver/engine_state.h"
#include "driver/search_hooks.h"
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

// The hash memory and a new-game reset, at the first start and after every restart.
void setUpSearchMemory() {
    // A Threads change may move the table between private and shared memory,
    // but keeps its contents: only a new size or page kind clears the tables.
    const bool fresh = !hashAllocated || options.reallocateHash;
    if (hashAllocationNeeded()) allocateHash();
    newGameReset(fresh);
}

// A child builds its own tables, opens the shared ones and helps for ever.
// It installs no search hooks: it reads no input and writes nothing.
[[noreturn]] void childMain(int slot) {
    setUpChild(slot);
    initTables();
    allocateHash();
    newGameReset(false);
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
        setUpSearchMemory();
        ++startCount;
        benchCommand();
        return 0;
    }
    for (;;) {
        try {
            setUpSearchMemory();
            launchChildren();
            ++startCount;
            idleLoop();
        } catch (const RestartRequested&) {
            restartProcesses();
        }
    }
}
