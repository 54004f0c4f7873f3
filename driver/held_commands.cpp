// Commands held while a search runs or waits for "stop". They are kept as the
// values they ask for, so that any number of them costs nothing and their
// order does not matter: a reset clears, the options set values.
#include "driver/held_commands.h"

#include <string>

#include "driver/engine_state.h"
#include "driver/tablebase_options.h"
#include "parallel/process_model.h"

namespace {

struct HeldCommands {
    bool reset = false;
    uint64_t hashEntries = 0;  // 0: no change asked
    int processCount = 0;      // 0: no change asked
    int largePages = -1;       // -1: no change asked
    bool tablebasePath = false;
    std::string path;  // the last SyzygyPath asked for
};
HeldCommands held;

}  // namespace

void holdReset() { held.reset = true; }
void holdHashEntries(uint64_t entries) { held.hashEntries = entries; }
void holdProcessCount(int count) { held.processCount = count; }
void holdLargePages(bool wanted) { held.largePages = wanted ? 1 : 0; }
void holdTablebasePath(const char* path) {
    held.tablebasePath = true;
    held.path = path;
}

void applyHeldCommands() {
    const HeldCommands h = held;
    held = HeldCommands{};
    if (h.reset) {
        stopRequested = false;
        newGameReset(true);
    }
    if (h.tablebasePath) setTablebasePath(h.path.c_str());
    bool reallocate = false, restart = false;
    if (h.hashEntries != 0 && h.hashEntries != options.hashEntries) {
        options.hashEntries = h.hashEntries;
        reallocate = restart = true;
    }
    if (h.largePages >= 0 && (h.largePages == 1) != options.largePagesOption) {
        options.largePagesOption = h.largePages == 1;
        reallocate = restart = true;
    }
    if (h.processCount != 0 && h.processCount != options.processCount) {
        options.requestedProcessCount = h.processCount;
        restart = true;
    }
    if (restart) {
        options.reallocateHash = reallocate;
        throw RestartRequested{};
    }
    if (h.processCount != 0) replaceEndedChildren(true);  // the current count again
}
