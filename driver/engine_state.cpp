// The driver's own state and the new-game reset.
#include "driver/engine_state.h"

#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/move_picker.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "parallel/hash_memory.h"
#include "search/root_search.h"
#include "search/time_control.h"

char commandLine[CommandLineSize];
int startCount = 0;
bool inputEnded = false;

void quitEngine() { std::exit(0); }

namespace {

// What a new game resets besides the tables.
void resetGameState() {
    readFen(StartFen);
    nodeCount = 0;
    previousOwnMove = 0;
    clearRootBookkeeping();
    if (startCount == 0) options.multiPv = 1;
    resetSearchLimits();
    searching = false;
    resultPending = false;
    stopRequested = false;
    noTimeLimit = true;
    printing = true;
}

}  // namespace

void newGameReset(bool clearTables) {
    clearOrderingTables();
    clearGainTable();
    std::memset(&stateStack[1], 0, sizeof(PositionState) * (StateStackSize - 1));
    if (clearTables) clearHash();
    resetGameState();
}

void freshProcessReset() {
    // The history, counter-move and gain tables and the state stack are still
    // as the program was loaded, which is what the clearing above leaves: their
    // pages wait for their first use, and a process that never searches (a
    // child launched by "isready" and ended) never touches them.
    resetGameState();
}
