// Program entry: the start-up of the master (processor test, role, tables, hash
// memory, new-game reset, banner), its restart after Hash, Threads or Large
// memory pages changes, and the idle command loop.
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "driver/bench.h"
#include "driver/command_loop.h"
#include "driver/engine_state.h"
#include "driver/version.h"
#include "parallel/hash_memory.h"
#include "platform/cpu.h"
#include "platform/input.h"
#include "platform/output.h"
#include "platform/process.h"

namespace {

// Start-up steps 7 to 9, run at the first start and after every restart.
void setUpSearchMemory() {
    const bool allocate = hashAllocationNeeded();
    if (allocate) allocateHash();
    newGameReset(allocate);
}

// The process part of a restart: with one process only the new count is recorded.
void restartProcesses() {
    if (options.requestedProcessCount != 0) options.processCount = options.requestedProcessCount;
}

[[noreturn]] void idleLoop() {
    for (;;) {
        if (!readLine(commandLine, CommandLineSize)) std::exit(0);
        processCommand();
    }
}

}  // namespace

int main(int argc, char** argv) {
    hardwarePopCount = detectHardwarePopCount();

    // The role: "child <master pid> <slot>" starts a helper of the parallel search.
    if (argc >= 4 && std::strncmp(argv[1], "child", 5) == 0) {
        isChildProcess = true;
        masterProcessId = std::atoi(argv[2]);
    } else {
        masterProcessId = ownProcessId();
    }
    processorCount = logicalProcessorCount();
    options.processCount = processorCount < 16 ? processorCount : 16;

    initTables();
    // The child work loop comes with the parallel search; until then a child has nothing to do.
    if (isChildProcess) return 0;

    // Nothing is written before the banner, not even the hash memory's messages.
    writeOutput("%s %s\n", EngineName, EngineVersion);
    // "tolm bench" from the shell: the bench run, then the program ends.
    if (argc >= 2 && std::strcmp(argv[1], "bench") == 0) {
        options.processCount = 1;  // the bench searches with this process alone
        setUpSearchMemory();
        ++startCount;
        benchCommand();
        return 0;
    }
    for (;;) {
        try {
            setUpSearchMemory();
            ++startCount;
            idleLoop();
        } catch (const RestartRequested&) {
            restartProcesses();
        }
    }
}
