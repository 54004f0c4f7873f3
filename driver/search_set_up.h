// The part of the master's start that waits for the first command needing it:
// the hash memory and the children, made with the options then in force, so
// that a start followed by option changes builds them once (often with no
// child at all) instead of once per change.
#pragma once

// At start-up and after every restart: the process count and table size are
// now the options', and the set-up is due again.
void noteStart();

// Before a command that searches or reports on the children (isready, go,
// bench, epd, counters): makes the hash memory and launches the children, once
// per start; does nothing when already done.
void prepareSearch();
