// The five pseudo-legal move generators (each a colour template) and the full
// legal move list used by perft, the position command and the search's fallback.
#pragma once

#include "board/position.h"

// Each generator appends scored words at list, writes the terminating 0 and
// returns the position of that terminator. The evaluation must have run on the
// current record (the generators read its attack sets). Captures give the
// queen and the checking knight promotions; the quiet moves and the evasions
// end with the other promotion pieces.
template <int Us> MoveWord* generateCaptures(MoveWord* list);
template <int Us> MoveWord* generateQuietMoves(MoveWord* list);
template <int Us> MoveWord* generateChecks(MoveWord* list);
template <int Us> MoveWord* generateGainQuiets(MoveWord* list);
template <int Us> MoveWord* generateEvasions(MoveWord* list);

// Capacity a caller of listLegalMoves must provide.
constexpr int LegalMoveCapacity = 256;

// Every legal move of the current position in generation order; returns the
// count. Evaluates the current record first (so its attack sets are valid) and
// leaves `targets` as it found it.
int listLegalMoves(Move* moves);
