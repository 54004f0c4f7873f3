// The "probe" command. The tables are read as they are: the position's own
// fifty-move count plays no part.
#include "driver/probe_command.h"

#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "platform/output.h"
#include "search/tablebase_root.h"
#include "tablebase/tablebase.h"

namespace {

const char* className(int wdl) {
    switch (wdl) {
        case WdlWin: return "win";
        case WdlCursedWin: return "cursed-win";
        case WdlBlessedLoss: return "blessed-loss";
        case WdlLoss: return "loss";
        default: return "draw";
    }
}

struct MoveLine {
    Move move;
    int wdl;  // for the side that makes the move
    int dtz;  // of the position after it, for the side to move there
};

// The reason the position has no result, or nullptr when lines holds every legal move's.
const char* probeMoves(MoveLine* lines, int& count) {
    Move legal[LegalMoveCapacity];
    count = listLegalMoves(legal);
    for (int i = 0; i < count; ++i) {
        TablebaseAfterMove after;
        const bool found = currentState->side == White ? probeAfterMove<White>(legal[i], after)
                                                       : probeAfterMove<Black>(legal[i], after);
        // A mated side has no distance left to count.
        if (!found || (!after.dtzKnown && !after.mates)) return "a table missing or refused";
        lines[i] = {legal[i], -after.wdl, after.dtzKnown ? after.dtz : 0};
    }
    return nullptr;
}

}  // namespace

void probeCommand() {
    const char* reason = nullptr;
    int wdl = 0, dtz = 0;
    MoveLine lines[LegalMoveCapacity];
    int count = 0;
    if (tablebaseLargest() == 0) reason = "no tables loaded";
    else if (currentState->castleRights != 0) reason = "castling rights";
    else if (__builtin_popcountll(occupancy()) > tablebaseLargest()) reason = "too many pieces";
    else if (!probeWdl(wdl) || !probeDtz(dtz)) reason = "a table missing or refused";
    else reason = probeMoves(lines, count);
    if (reason != nullptr) {
        writeOutput("no tablebase result: %s\n", reason);
        return;
    }
    writeOutput("wdl %d dtz %d\n", wdl, dtz);
    for (int i = 0; i < count; ++i) {
        char text[6];
        moveToText(lines[i].move, text);
        writeOutput("%s %s dtz %d\n", text, className(lines[i].wdl), lines[i].dtz);
    }
}
