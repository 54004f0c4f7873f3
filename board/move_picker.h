// Move ordering (history, killers, counter moves, their update rules) and the
// staged move picker.
#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"

// [piece code][destination]: high byte successes, low byte tries (never 0).
extern uint16_t historyTable[16][64];
// [piece on the previous move's destination][that destination]: first, second reply.
extern Move counterMoveTable[16][64][2];

constexpr uint16_t HistoryCleared = 0x0001;

// Picker stages. A stage that hands out a move is the value the record holds
// while that move is searched (the searches read it); the stage after it tries
// the next source. The searches set StageOrdinary, StageEvasions or
// StageCapturesAndChecks before the first pickMove.
constexpr uint8_t StageOrdinary = 0;           // generate and partition the captures
constexpr uint8_t StageGoodCaptures = 1;
constexpr uint8_t StageKillersNext = 2;
constexpr uint8_t StageKiller1 = 3;
constexpr uint8_t StageKiller2 = 4;
constexpr uint8_t StageCounter1 = 5;
constexpr uint8_t StageCounter2 = 6;           // next: generate the quiet moves
constexpr uint8_t StageQuiets = 7;
constexpr uint8_t StageBadCapturesNext = 8;
constexpr uint8_t StageBadCaptures = 9;
constexpr uint8_t StageEvasions = 10;          // generate and score the evasions
constexpr uint8_t StageEvasionList = 11;
constexpr uint8_t StageCapturesAndChecks = 12; // generate the captures of targets
constexpr uint8_t StageForcingCaptures = 13;
constexpr uint8_t StageChecksNext = 14;
constexpr uint8_t StageChecks = 15;

// pickFlags bit 0: hand out the remaining quiet moves in list order.
constexpr uint8_t PickInListOrder = 1;

// ceil(2^24 / tries) for tries 1..255 (0 never occurs): the history ratio is
// read for every quiet move generated, and a multiply is cheaper than a divide.
inline constexpr auto HistoryReciprocals = [] {
    std::array<uint32_t, 256> r{};
    for (uint32_t tries = 1; tries < 256; ++tries) r[tries] = ((1u << 24) + tries - 1) / tries;
    return r;
}();

// (256 x successes) / tries, 0..256, exactly: rounding the reciprocal up adds
// less than 1 / tries to the quotient, whose fraction is at most 1 - 1 / tries;
// successes x reciprocal < 255 x 2^24 fits 32 bits.
inline int historyRatio(uint16_t entry) {
    return static_cast<int>(((entry >> 8) * HistoryReciprocals[entry & 0xFF]) >> 16);
}

// Quiet: destination empty and no en-passant or promotion flag; castling
// always, also where the king's target holds its own rook or the king itself.
inline bool isQuietMove(Move m) { return (board.squares[moveTo(m)] == 0 || isCastle(m)) && !isSpecial(m); }

// New-game reset: every history entry to 0x0001, the counter-move table to 0.
void clearOrderingTables();

// Selection: the largest remaining word (signed, first on ties) is swapped to
// cursor and cursor advances past it. Returns its move, or 0 at the terminator
// (cursor then stays on it).
Move selectBestMove(MoveWord*& cursor);

// Re-scores the quiet words of a zero-terminated list in place (killers, history).
void scoreQuietMoves(MoveWord* list);

// The next move of the current ply by its stage, or 0 when there is none.
template <int Us> Move pickMove();

// Copies the counter moves of the record's previous move into counterMoves
// (a1 and its piece after a null move).
void loadCounterMoves();

// The update rules on a fail-high by quiet move m, one by one:
void updateKillers(Move m);          // killer 2 = killer 1, killer 1 = m, unless m is killer 1
void addHistorySuccess(Move m);      // one success and one try
void addHistoryFailuresBefore(Move m);  // in StageQuiets: a try for every word from quietStart up to m's
void updateCounterMove(Move m);      // the slot of the record's previous move

// All four rules of the null-window search's cut-off for a quiet move m: the
// killers unless killerUpdate is false; the failures only when countFailures
// (node not split, m not the hash move) and the picker is in StageQuiets.
void updateOrderingOnCutoff(Move m, bool killerUpdate, bool countFailures);
