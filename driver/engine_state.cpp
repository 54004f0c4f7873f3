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
    resultPending = false;
    stopRequested = false;
    noTimeLimit = true;
    printing = true;
}
