// The driver's side of the search: waiting input lines are read and handled by
// the searching command table, the reports go to standard output.
#include "driver/search_hooks.h"

#include "driver/command_loop.h"
#include "driver/engine_state.h"
#include "driver/report.h"
#include "platform/input.h"
#include "search/search_control.h"

namespace {

void handleSearchInput() {
    while (inputPolling && !inputEnded && inputWaiting()) {
        // End of input stops the search as "stop" does; its bestmove comes first.
        if (!readLine(commandLine, CommandLineSize)) {
            inputEnded = true;
            stopRequested = true;
            return;
        }
        processSearchCommand();
        if (stopRequested) return;
    }
}

}  // namespace

void installSearchHooks() {
    searchHooks.handleInput = handleSearchInput;
    searchHooks.writeProgress = reportProgress;
    searchHooks.currentMove = reportCurrentMove;
    searchHooks.depthStarted = reportDepth;
    searchHooks.iterationLine = reportLine;
    searchHooks.multiPvLines = reportMultiPv;
    searchHooks.finalReport = reportBestMove;
    reportEveryBestMove = stdinIsConsole();
}
