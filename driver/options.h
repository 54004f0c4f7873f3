// The "setoption" command.
#pragma once

// Handles a "setoption" line. While idle the restarting options throw
// RestartRequested (Hash, Threads, Large memory pages); under a search
// (underSearch) they and Clear Hash are held instead.
void setOptionCommand(const char* line, bool underSearch);
