// FEN text in both directions for the one global position.
#pragma once

#include <cstddef>

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Sets the whole position (board, record 0, key history) from the first four
// fields of a FEN. A FEN that would break the position's invariants is refused:
// one "info string" line says why, the position stays as it was, and the
// result is false.
bool readFen(const char* fen);

// Writes the FEN of the current position (half-move clock from fiftyCount,
// move number 1); buffer needs 100 characters.
void writeFen(char* buffer, size_t capacity);
