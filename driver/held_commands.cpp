// Commands held while a search runs or waits for "stop". They are kept as the
// values they ask for, so that any number of them costs nothing and their
// order does not matter: a reset clears, the options set values.
#include "driver/held_commands.h"

#include <string>

#include "driver/engine_state.h"
#include "driver/tablebase_options.h"

namespace {

struct HeldCommands {
    bool reset = false;
    RestartingOptions options;
    bool tablebasePath = false;
    std::string path;  // the last SyzygyPath asked for
};
HeldCommands held;

}  // namespace

void holdReset() { held.reset = true; }

void holdRestartingOptions(const RestartingOptions& asked) {
    if (asked.hashEntries) held.options.hashEntries = asked.hashEntries;
    if (asked.processCount) held.options.processCount = asked.processCount;
    if (asked.largePages) held.options.largePages = asked.largePages;
}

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
    changeRestartingOptions(h.options);
}
