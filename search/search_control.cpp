// The search's options, run flags, hooks and abort.
#include "search/search_control.h"

#include "board/position.h"
#include "parallel/process_model.h"

EngineOptions options;

bool searching = false;
bool stopRequested = false;
bool noTimeLimit = true;
bool printing = true;
bool inputPolling = true;
bool reportEveryBestMove = false;

SearchHooks searchHooks = {};

void abortSearch() {
    stopRequested = true;
    throw SearchAborted{};
}

// Every process's nodes while children help, else this process's own.
uint64_t totalNodes() { return searchNodeTotal(); }
