// Making and unmaking moves and null moves on the global position, and the
// from-scratch set-up of the derived fields of the root record.
#pragma once

#include "board/position.h"

// Makes a pseudo-legal move of side Us: updates the board in place and fills
// the next state record incrementally. Nothing is tested here: the searches
// keep every line within the state stack (their ply limit stops a line well
// before the last record; stateStackHasRoom says whether one more move fits,
// and debug builds assert it).
template <int Us>
void makeMove(Move move);

// Takes back the move just made by side Us.
template <int Us>
void unmakeMove(Move move);

extern template void makeMove<White>(Move);
extern template void makeMove<Black>(Move);
extern template void unmakeMove<White>(Move);
extern template void unmakeMove<Black>(Move);

// Dispatch on the side to move, for callers outside the colour twins
// (replaying a game, reading back a line).
inline void makeMoveAnySide(Move move) {
    if (currentState->side == White) makeMove<White>(move);
    else makeMove<Black>(move);
}
// Takes back the move that led to the current record.
inline void unmakeMoveAnySide(Move move) {
    if (currentState->side == Black) unmakeMove<White>(move);
    else unmakeMove<Black>(move);
}

// Passes the turn without touching the board.
void makeNullMove();

inline void unmakeNullMove() {
    --keyHistoryCount;
    --currentState;
}

// Completes record 0 after the board squares, side, castleRights and epSquare
// have been filled: bitboards, keys, material index, piece-square sum, slider
// attack sets; restarts the key history with the root key.
void setUpDerivedState();

// True while a move may still be made: the current record is not the last one.
inline bool stateStackHasRoom() { return currentState < &stateStack[StateStackSize - 1]; }
