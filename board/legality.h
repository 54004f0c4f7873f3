// Tests on one move of the side to move, made before the move: legality,
// validity of a stored move, check, threat answer and the exchange test.
#pragma once

#include "board/position.h"

// Exchange values by piece code.
extern const int pieceValue[16];

// False when a pseudo-legal move would leave the own king attacked by a pin or
// by the en-passant rank exposure; king moves are legal by construction.
template <int Us> bool isLegalMove(Move move);
// True when a stored move (hash, killer, counter) is pseudo-legal here.
template <int Us> bool isValidMove(Move move);
// True when the move is recognised as giving check.
template <int Us> bool givesCheck(Move move);
// True when the move takes a threatened piece away or newly defends a square of threat.
template <int Us> bool answersThreat(Move move, Bitboard threat);
// The exchange test past its quick answers (a capture gaining the margin at
// once, a king move); only seeAtLeast calls it.
template <int Us> bool seeAtLeastByExchange(Move move, int margin);
// True when the exchange the move starts loses no more than the margin allows.
// The quick answers are inline: most calls end there, and the full test's
// frame is then not set up.
template <int Us>
inline bool seeAtLeast(Move move, int margin) {
    const int piece = board.squares[moveFrom(move)];
    if (pieceValue[piece] - pieceValue[board.squares[moveTo(move)]] <= -margin) return true;
    if (piece >= WhiteKing) return true;
    return seeAtLeastByExchange<Us>(move, margin);
}
