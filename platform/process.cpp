// The role of this process and the id that names its engine's shared objects.
#include "platform/process.h"

// Its own until the command line names another master, so that two programs of
// this engine (tests among them) never share a name.
int masterProcessId = ownProcessId();
bool isChildProcess = false;
