// The "position" command and the "d" display.
#pragma once

// Handles a "position" line: "startpos" or "fen <FEN>", then "moves ...".
void positionCommand(const char* line);

// The "d" command: the board as a diagram (rank 8 first), its FEN and its key.
void displayPosition();
