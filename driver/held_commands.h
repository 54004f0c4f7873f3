// Resets and restarting option changes that arrive while a search runs or
// waits: held until the search has written its bestmove line, then applied.
#pragma once

#include "driver/restarting_options.h"

// "uci", "ucinewgame" or "Clear Hash": a new-game reset with clearing.
void holdReset();
// Hash, Threads and Large memory pages: a value asked later replaces one
// asked earlier for the same option.
void holdRestartingOptions(const RestartingOptions& asked);
// SyzygyPath: the new path is loaded once the search has ended.
void holdTablebasePath(const char* path);

// Applies what was held, in one go: the reset, then the option changes, which
// restart the engine (throws RestartRequested) when any of them changes a value.
void applyHeldCommands();
