// The command loop's handlers, shared with the start-up routine and the
// search's input hook.
#pragma once

// Handles the line in commandLine while no search runs or waits.
void processCommand();
// Handles the line in commandLine while a search runs or waits for "stop":
// only what may act under a search acts; resets and restarts are held.
void processSearchCommand();

// The reply to "uci": identification and option lines, then "uciok".
void writeUciReply();

// Turns every run of spaces and tabs into one space and drops leading and
// trailing white space, so that words may be separated by any white space.
void normalizeCommandLine(char* line);

// End of standard input while idle or while a search waits for "stop": a
// waiting search writes its bestmove line first; then the engine ends.
[[noreturn]] void endOfInput();
