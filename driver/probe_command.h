// The "probe" command: the tables' result for the current position and for
// each of its legal moves, in lines that scripts read.
#pragma once

// "wdl W dtz D", then "MOVE CLASS dtz D" per legal move; or the single line
// "no tablebase result: REASON".
void probeCommand();
