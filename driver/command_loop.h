// Internals of the command loop shared with the start-up routine and the option handler.
#pragma once

// Completed starts and restarts of the master; 0 before the first.
extern int startCount;

// Set when standard input has ended during a search: the search stops as on
// "stop", writes its bestmove line, and then the engine ends.
extern bool inputEnded;

// Handles a "setoption" line. While idle the restarting options throw
// RestartRequested (Hash, Threads, Large memory pages); under a search
// (underSearch) they and Clear Hash are held instead.
void setOptionCommand(const char* line, bool underSearch);

// The reply to "uci": identification and option lines, then "uciok".
void writeUciReply();

// Turns every run of spaces and tabs into one space and drops leading and
// trailing white space, so that words may be separated by any white space.
void normalizeCommandLine(char* line);

// End of standard input while idle or while a search waits for "stop": a
// waiting search writes its bestmove line first; then the engine ends.
[[noreturn]] void endOfInput();

// Ends the engine with exit code 0 ("quit", end of input).
[[noreturn]] void quitEngine();
