// The polls a running search makes: waiting input goes to the command handler,
// the pending current-move line is written, and the clock may end the search.
#include "driver/input_poll.h"

#include <cstdlib>

#include "driver/engine_state.h"
#include "driver/go_command.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/output.h"
#include "search/root_search.h"

int64_t lastInfoPrint = 0;
char pendingInfo[64] = "";

namespace {

void handleWaitingInput() {
    if (stopRequested) abortSearch();
    while (inputPolling && inputWaiting()) {
        // End of input during a search ends the engine, without a bestmove line.
        if (!readLine(commandLine, CommandLineSize)) std::exit(0);
        processCommand();
        if (stopRequested) abortSearch();
    }
    if (stopRequested) abortSearch();
}

void writePendingInfo(int64_t now) {
    if (printing && now - searchStart > 5000 && now - lastInfoPrint > 1000) {
        lastInfoPrint = now;
        if (pendingInfo[0] != '\0') {
            writeOutput("%s", pendingInfo);
            pendingInfo[0] = '\0';
        }
    }
}

}  // namespace

void pollInTree() {
    handleWaitingInput();
    int64_t now = tickCount();
    writePendingInfo(now);
    int64_t elapsed = now - searchStart;
    if (timeUp(static_cast<int>(elapsed > INT32_MAX ? INT32_MAX : elapsed), rootFlags, true)) abortSearch();
}

void pollAtRoot() {
    handleWaitingInput();
    writePendingInfo(tickCount());
    if (timeUp(timeFigure, rootFlags, false)) abortSearch();
}

void abortSearch() {
    stopRequested = true;
    throw SearchAborted{};
}
