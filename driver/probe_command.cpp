// The "probe" command. The tables are read as they are: the position's own
// fifty-move count plays no part.
#include "driver/probe_command.h"

#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "platform/output.h"
#include "tablebase/tablebase.h"

namespace {

// Anything outside the four named classes, not just a drawn result, comes out as "draw".
const char* className(int wdl) {
    switch (wdl) {
        case WdlWin: return "win";
        case WdlCursedWin: return "cursed-win";
        case WdlBlessedLoss: return "blessed-loss";
        case WdlLoss: return "loss";
        default: return "draw";
    }
}

}  // namespace

void probeCommand() {
    const char* reason = nullptr;
    int wdl = 0, dtz = 0;
    TablebaseRootMove moves[LegalMoveCapacity];
    int count = 0;
    // The order matters: the probes run only once the cheap tests have passed, and the first
    // failure gives the reason. A negative count from probeRootMoves is a failure, while 0 is
    // accepted and leaves just the wdl line.
    if (tablebaseLargest() == 0) reason = "no tables loaded";
    else if (currentState->castleRights != 0) reason = "castling rights";
    else if (__builtin_popcountll(occupancy()) > tablebaseLargest()) reason = "too many pieces";
    else if (!probeWdl(wdl) || !probeDtz(dtz) || (count = probeRootMoves(moves)) < 0)
        reason = "a table missing or refused";
    // One move with neither a known dtz nor a mate rejects the whole answer, before anything is
    // written, so a script never reads a partial list.
    for (int i = 0; i < count && reason == nullptr; ++i)
        if (!moves[i].dtzKnown && !moves[i].mates) reason = "a table missing or refused";
    if (reason != nullptr) {
        writeOutput("no tablebase result: %s\n", reason);
        return;
    }
    writeOutput("wdl %d dtz %d\n", wdl, dtz);
    for (int i = 0; i < count; ++i) {
        // Room for the longest move text, such as "e7e8q", and its terminator.
        char text[6];
        moveToText(moves[i].move, text);
        writeOutput("%s %s dtz %d\n", text, className(moves[i].wdl), moves[i].dtz);
    }
}
