// The UCI command table and the "uci" reply.
//
// Words may be separated by any run of spaces and tabs. Commands, tested in
// this order on the whole line (its white space made single spaces); the first
// that matches is taken and a line that matches none is ignored without a
// reply. Most must be the whole line; those marked "letters" match any line
// that begins with their letters, so "goodbye" starts a search and
// "positional startpos" sets the position. While a search runs, or has ended
// by itself and waits for "stop", only the commands marked "search" act;
// "held" ones take effect once the search has written its bestmove line; the
// rest are ignored.
//   "uci"         identification, options, "uciok"; then a new-game reset with
//                 the hash tables cleared                      (search: answered, reset held)
//   "ucinewgame"  new-game reset with clearing                 (held)
//   "isready"     "readyok"                                    (search)
//   "position"    sets the position                            (letters)
//   "go"          runs a search until it ends or waits for "stop" (letters)
//   "setoption"   an option; Hash, Threads and Large memory pages restart the
//                 engine   (letters; search; those three, Clear Hash and SyzygyPath held)
//   "stop"        ends the search; a waiting search writes its bestmove (search)
//   "ponderhit"   the ponder search becomes a timed one                (search)
//   "quit"        ends the engine, exit code 0                         (search)
//   "epd"         the test mode over op.epd (not advertised)       (letters)
// Not advertised, for people and tests: "d" (board, FEN, key), "bench" (the
// fixed-depth run whose node count is the search's signature), "eval" (static
// evaluation and material entry), "perft N" (leaf counts per root move; letters),
// "counters" (what the parallel search did since the start, for the tools),
// "probe" (the tablebases' result for the position and each legal move).
// "isready", "go", "epd", "bench" and "counters" first make the hash memory and
// launch the children where a start or restart has not yet done so.
#include "driver/command_loop.h"

#include <cstdlib>
#include <cstring>

#include "driver/bench.h"
#include "driver/engine_state.h"
#include "driver/eval_command.h"
#include "driver/go_command.h"
#include "driver/held_commands.h"
#include "driver/options.h"
#include "driver/perft.h"
#include "driver/probe_command.h"
#include "driver/position_command.h"
#include "driver/report.h"
#include "driver/search_set_up.h"
#include "driver/test_mode.h"
#include "driver/version.h"
#include "parallel/counter_copies.h"
#include "parallel/hash_memory.h"
#include "parallel/process_model.h"
#include "platform/output.h"
#include "search/root_search.h"
#include "search/time_control.h"

namespace {

bool lineIs(const char* word) { return std::strcmp(commandLine, word) == 0; }
bool lineStartsWith(const char* word) { return std::strncmp(commandLine, word, std::strlen(word)) == 0; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The bestmove line of a search that ended by itself and waited for "stop".
void writePendingResult() {
    resultPending = false;
    reportBestMove();
}

}  // namespace

void normalizeCommandLine(char* line) {
    char* out = line;
    for (const char* in = line; *in != '\0';) {
        if (isBlank(*in)) {
            while (isBlank(*in)) ++in;
            if (out != line && *in != '\0') *out++ = ' ';
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

void writeUciReply() {
    const int threadsMax = maxProcessCount();
    writeOutput("id name %s %s\n", EngineName, EngineVersion);
    writeOutput("id author QuietHarbour\n");
    writeOutput("option name Hash type spin min 1 max %lld default 16\n", MaxHashMegabytes);
    writeOutput("option name Ponder type check default false\n");
    writeOutput("option name MultiPV type spin min 1 max 64 default 1\n");
    writeOutput("option name Clear Hash type button\n");
    writeOutput("option name Threads type spin min 1 max %d default %d\n", threadsMax, options.processCount);
    writeOutput("option name PV Hash type check default true\n");
    writeOutput("option name Aspiration window type check default true\n");
    writeOutput("option name Large memory pages type check default true\n");
    writeOutput("option name UCI_Chess960 type check default false\n");
    writeOutput("option name SyzygyPath type string default <empty>\n");
    writeOutput("option name SyzygyProbeDepth type spin min 1 max 100 default 1\n");
    writeOutput("option name Syzygy50MoveRule type check default true\n");
    writeOutput("option name SyzygyProbeLimit type spin min 0 max 7 default 7\n");
    writeOutput("uciok\n");
}

void processCommand() {
    normalizeCommandLine(commandLine);
    // ---- The command table: one line per command, in the order they are tested. ----
    if (lineIs("uci")) {
        writeUciReply();
        newGameReset(true);
    } else if (lineIs("ucinewgame")) {
        stopRequested = false;
        newGameReset(true);
    } else if (lineIs("isready")) {
        prepareSearch();  // "readyok" promises that the first "go" waits for nothing
        writeOutput("readyok\n");
    } else if (lineStartsWith("position")) {
        positionCommand(commandLine);
    } else if (lineStartsWith("go")) {
        prepareSearch();
        goCommand(commandLine);
    } else if (lineStartsWith("setoption")) {
        setOptionCommand(commandLine, false);
    } else if (lineIs("stop") || lineIs("ponderhit")) {
        // The last go has had its answer: a second bestmove would answer the next one.
    } else if (lineIs("quit")) {
        quitEngine();
    } else if (lineStartsWith("epd")) {
        // Out-of-range depths saturate instead of overflowing the conversion.
        long plies = std::strtol(commandLine + 3, nullptr, 10);
        prepareSearch();
        testMode(static_cast<int>(plies < -1000 ? -1000 : plies > 1000 ? 1000 : plies));
    } else if (lineIs("bench")) {
        prepareSearch();
        benchCommand();
    } else if (lineIs("d")) {
        displayPosition();
    } else if (lineIs("counters")) {
        prepareSearch();
        writeParallelCounters();
    } else if (lineIs("eval")) {
        evalCommand();
    } else if (lineStartsWith("perft")) {
        perftCommand(commandLine);
    } else if (lineIs("probe")) {
        probeCommand();
    }
}

void processSearchCommand() {
    normalizeCommandLine(commandLine);
    if (lineIs("uci")) {
        writeUciReply();
        holdReset();
    } else if (lineIs("ucinewgame")) {
        holdReset();
    } else if (lineIs("isready")) {
        writeOutput("readyok\n");
    } else if (lineStartsWith("setoption")) {
        setOptionCommand(commandLine, true);
    } else if (lineIs("stop")) {
        stopRequested = true;
        if (resultPending) {
            writePendingResult();
            applyHeldCommands();
        }
    } else if (lineIs("ponderhit")) {
        ponderHit();
        if (resultPending) {
            writePendingResult();
            applyHeldCommands();
        }
    } else if (lineIs("quit")) {
        quitEngine();
    }
    // "position", "go" and the test commands never touch a search that runs or waits.
}

[[noreturn]] void endOfInput() {
    // A waiting search answers as on "stop" before the engine ends.
    if (resultPending) writePendingResult();
    quitEngine();
}
