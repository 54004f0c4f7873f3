// The tablebase settings the master hands its children through the shared
// control area, and the probes they count for "tbhits".
#pragma once

#include <cstdint>

// The master: the settings every child takes up before its next join. False
// (nothing published) when the path does not fit the shared buffer.
bool publishTablebaseSettings(const char* path, int probeDepth, int probeLimit, bool rule50);

// A child: loads the master's tables and takes its settings when they have
// changed since it last looked; one load and compare otherwise.
void followMasterTablebases();
// A child: adds its probes since the last call to its count in the area.
void publishChildTablebaseHits();

// The master: "tbhits" counts from here (the start of a search) ...
void startTablebaseHitCount();
// ... its own probes and those the children have published since.
uint64_t searchTablebaseHits();
