// The one rule for changing the options that restart the master.
#include "driver/restarting_options.h"

#include "driver/engine_state.h"
#include "parallel/process_model.h"

void changeRestartingOptions(const RestartingOptions& asked) {
    // A new size or page kind makes a new table; a new process count keeps it.
    bool reallocate = false, restart = false;
    if (asked.hashEntries && *asked.hashEntries != options.hashEntries) {
        options.hashEntries = *asked.hashEntries;
        reallocate = restart = true;
    }
    if (asked.largePages && *asked.largePages != options.largePagesOption) {
        options.largePagesOption = *asked.largePages;
        reallocate = restart = true;
    }
    if (asked.processCount && *asked.processCount != options.processCount) {
        options.requestedProcessCount = *asked.processCount;
        restart = true;
    }
    if (restart) {
        options.reallocateHash = reallocate;
        throw RestartRequested{};
    }
    if (asked.processCount) replaceEndedChildren(true);
}
