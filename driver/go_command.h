// The "go" command: its words, the finished-game answer and the start of the search.
#pragma once

struct GoRequest;

// Reads the words of a "go" line, in any order.
GoRequest readGoWords(const char* line);

// Handles a "go" line: the limits, then the search until it ends or waits.
void goCommand(const char* line);
