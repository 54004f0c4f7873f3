// The "eval" command: the static evaluation of the current position.
#pragma once

// Writes "Evaluation: N" (centipawns, White's point of view) and the material
// entry used, or that the material was counted because the table does not cover it.
void evalCommand();
