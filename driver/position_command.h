// The "position" command, the FEN reader and writer, move text, and the "d" display.
#pragma once

#include <cstddef>

#include "board/types.h"

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The move of the last "moves" list that came before its last move (0 when
// the list held fewer than two moves); the root search reads it.
extern Move previousOwnMove;

// Sets the whole position (board, record 0, key history) from the first four
// fields of a FEN. A FEN that would break the position's invariants is refused:
// one "info string" line says why, the position stays as it was, and the
// result is false.
bool readFen(const char* fen);

// Handles a "position" line: "startpos" or "fen <FEN>", then "moves ...".
void positionCommand(const char* line);

// Writes the text of a move (4 or 5 characters and the end of the string);
// buffer needs 6 characters.
void moveToText(Move move, char* buffer);

// The move of a text in the current position (castling, en passant and the
// bishop kind by square colour derived from the board); 0 when the text is
// not made of squares a1..h8. No legality test.
Move textToMove(const char* text);

// Writes the FEN of the current position (half-move clock from fiftyCount,
// move number 1); buffer needs 100 characters.
void writeFen(char* buffer, size_t capacity);

// The "d" command: the board as a diagram (rank 8 first), its FEN and its key.
void displayPosition();
