// The UCI command table, the driver's flags and options, and the new-game reset.
//
// Commands, tested in this order on each line; the first match is taken and a
// line that matches none is ignored without a reply:
//   "uci"         whole line   identification, options, "uciok"; when idle also a
//                              new-game reset with the hash tables cleared
//   "ucinewgame"  whole line   new-game reset with clearing (ignored while searching)
//   "isready"     whole line   "readyok", also while searching
//   "position"    prefix       sets the position (ignored while searching)
//   "go"          prefix       runs a search until it ends (ignored while searching)
//   "setoption"   prefix       an option; Hash, Threads and Large memory pages restart
//   "stop"        whole line   ends the search; when idle repeats the last result
//   "ponderhit"   whole line   the ponder search becomes a timed one
//   "quit"        whole line   ends the engine, exit code 0
//   "epd"         prefix       the test mode over op.epd (not advertised)
// Not advertised, for people and tests: "d" (board, FEN, key), "bench" (the
// fixed-depth run whose node count is the search's signature), "eval" (static
// evaluation and material entry), "perft N" (leaf counts per root move).
#include "driver/command_loop.h"

#include <cstdlib>
#include <cstring>

#include "board/move_picker.h"
#include "board/position.h"
#include "driver/bench.h"
#include "driver/engine_state.h"
#include "driver/eval_command.h"
#include "driver/go_command.h"
#include "driver/perft.h"
#include "driver/position_command.h"
#include "driver/test_mode.h"
#include "driver/version.h"
#include "eval/evaluate.h"
#include "parallel/hash_memory.h"
#include "platform/output.h"
#include "search/root_search.h"

EngineOptions options;
int processorCount = 1;

bool searching = false;
bool stopRequested = false;
bool noTimeLimit = true;
bool printing = true;
bool inputPolling = true;

char commandLine[CommandLineSize];
int startCount = 0;

namespace {

bool lineIs(const char* word) { return std::strcmp(commandLine, word) == 0; }
bool lineStartsWith(const char* word) { return std::strncmp(commandLine, word, std::strlen(word)) == 0; }

}  // namespace

void writeUciReply() {
    int threadsMax = processorCount < 16 ? processorCount : 16;
    writeOutput("id name %s %s\n", EngineName, EngineVersion);
    writeOutput("id author QuietHarbour\n");
    writeOutput("option name Hash type spin min 1 max 1024 default 16\n");
    writeOutput("option name Ponder type check default false\n");
    writeOutput("option name MultiPV type spin min 1 max 64 default 1\n");
    writeOutput("option name Clear Hash type button\n");
    writeOutput("option name Threads type spin min 1 max %d default %d\n", threadsMax, options.processCount);
    writeOutput("option name PV Hash type check default true\n");
    writeOutput("option name Aspiration window type check default true\n");
    writeOutput("option name Large memory pages type check default true\n");
    writeOutput("uciok\n");
}

void processCommand() {
    // ---- The command table: one line per command, in the order they are tested. ----
    if (lineIs("uci")) {
        writeUciReply();
        if (!searching) newGameReset(true);
    } else if (lineIs("ucinewgame")) {
        // A reset cannot happen under a running search.
        if (!searching) {
            stopRequested = false;
            newGameReset(true);
        }
    } else if (lineIs("isready")) {
        writeOutput("readyok\n");
    } else if (lineStartsWith("position")) {
        if (!searching) positionCommand(commandLine);
    } else if (lineStartsWith("go")) {
        if (!searching) goCommand(commandLine);
    } else if (lineStartsWith("setoption")) {
        setOptionCommand(commandLine);
    } else if (lineIs("stop")) {
        stopCommand();
    } else if (lineIs("ponderhit")) {
        ponderhitCommand();
    } else if (lineIs("quit")) {
        std::exit(0);
    } else if (lineStartsWith("epd")) {
        // A test run cannot start under a running search.
        if (!searching) {
            // Out-of-range depths saturate instead of overflowing the conversion.
            long plies = std::strtol(commandLine + 3, nullptr, 10);
            testMode(static_cast<int>(plies < -1000 ? -1000 : plies > 1000 ? 1000 : plies));
        }
    } else if (lineIs("bench")) {
        if (!searching) benchCommand();
    } else if (lineIs("d")) {
        if (!searching) displayPosition();
    } else if (lineIs("eval")) {
        if (!searching) evalCommand();
    } else if (lineStartsWith("perft")) {
        if (!searching) perftCommand(commandLine);
    }
}

void newGameReset(bool clearTables) {
    clearOrderingTables();
    clearGainTable();
    std::memset(&stateStack[1], 0, sizeof(PositionState) * (StateStackSize - 1));
    if (clearTables) clearHash();
    readFen(StartFen);
    nodeCount = 0;
    previousOwnMove = 0;
    clearRootBookkeeping();
    if (startCount == 0) options.multiPv = 1;
    resetSearchLimits();
    searching = false;
    stopRequested = false;
    noTimeLimit = true;
    printing = true;
}
