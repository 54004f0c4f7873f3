// The parallel counters' copies in the shared control area: a child copies its
// own into its slot when it falls idle, the master gathers them all.
#pragma once

// A child, on falling idle: copies its counters into its slot.
void publishChildCounters();

// The master: the "counters" command's lines, the master's counters and every
// child's copy since the engine's start.
void writeParallelCounters();
