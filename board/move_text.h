// Move text in both directions.
#pragma once

#include "board/types.h"

// Writes the text of a move (4 or 5 characters and the end of the string);
// buffer needs 6 characters.
void moveToText(Move move, char* buffer);

// The move of a text in the current position (castling, en passant and the
// bishop kind by square colour derived from the board); 0 when the text is
// not made of squares a1..h8. No legality test. In a position set with
// "UCI_Chess960" on, castling is the king taking the rook of a right (with no
// promotion letter after it), and a king's move by two files is a king's move.
Move textToMove(const char* text);
