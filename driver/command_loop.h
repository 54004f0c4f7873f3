// Internals of the command loop shared with the start-up routine and the option handler.
#pragma once

// Completed starts and restarts of the master; 0 before the first.
extern int startCount;

// Handles a "setoption" line. May throw RestartRequested (Hash, Threads, Large memory pages).
void setOptionCommand(const char* line);

// The reply to "uci": identification and option lines, then "uciok".
void writeUciReply();
