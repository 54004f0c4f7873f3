#include "board/unreachable_check.h"

#include "board/position.h"
#include "board/tables.h"

// Not a hot path: the portable population count serves on every processor.
const char* unreachableCheck() {
    const int us = currentState->side, them = us ^ 1;
    const int king = kingSquare(us);
    const Bitboard occ = occupancy();
    const Bitboard pawns = pawnAttackTable[us][king] & board.bitboards[WhitePawn + them];
    const Bitboard knights = knightAttacks[king] & board.bitboards[WhiteKnight + them];
    const Bitboard queens = board.bitboards[WhiteQueen + them];
    const Bitboard bishops = board.bitboards[WhiteLightBishop + them] | board.bitboards[WhiteDarkBishop + them] | queens;
    const Bitboard rooks = board.bitboards[WhiteRook + them] | queens;
    const Bitboard sliders = (bishopAttacks(king, occ) & bishops) | (rookAttacks(king, occ) & rooks);
    // A move gives at most one direct check and uncovers at most one line: so
    // never more than two checkers, and never two that no line runs from.
    if (popCountSoftware(pawns | knights | sliders) > 2) return "more than two pieces give check";
    if (popCountSoftware(pawns) == 2) return "two pawns give check";
    if (popCountSoftware(knights) == 2) return "two knights give check";
    if (pawns && knights) return "a pawn and a knight give check";
    return nullptr;
}
