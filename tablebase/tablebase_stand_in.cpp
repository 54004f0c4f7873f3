// Stands in for the prober until it lands: no tables, every probe missing.
#include "tablebase/tablebase.h"

uint64_t tablebaseHits = 0;

TablebaseScan loadTablebases(const char*, bool) { return {}; }
void unloadTablebases() {}
int tablebaseLargest() { return 0; }
bool probeWdl(int&) { return false; }
bool probeDtz(int&) { return false; }
