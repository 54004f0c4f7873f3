// Move text in both directions.
#pragma once

#include "board/types.h"

// Writes the text of a move (4 or 5 characters and the end of the string);
// buffer needs 6 characters.
void moveToText(Move move, char* buffer);

// The move of a text in the current position (castling, en passant and the
// bishop kind by square colour derived from the board); 0 when the text is
// not made of squares a1..h8. No legality test.
Move textToMove(const char* text);
