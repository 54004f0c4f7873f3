// The castling tables of the current game, rebuilt from its king and rook squares.
#include "board/castling.h"

CastlingSquares castlingSquares = StandardCastlingSquares;
CastlePath castlePaths[4];
uint8_t castleMask[64];
bool chess960Option = false;
bool chess960Position = false;
char castleLetters[4] = {'K', 'k', 'Q', 'q'};

namespace {

// The squares of one rank from a to b, both included.
Bitboard span(int a, int b) {
    const int low = a < b ? a : b, high = a < b ? b : a;
    return (~Bitboard(0) >> (63 - high)) & (~Bitboard(0) << low);
}

CastlePath pathOf(const CastlingSquares& squares, int index) {
    const int colour = index & 1;
    const bool queenSide = index >= 2;
    const int base = colour == White ? 0 : 56;
    CastlePath p{};
    p.kingFrom = squares.king[colour];
    p.rookFrom = squares.rook[index];
    p.kingTo = static_cast<uint8_t>(base + (queenSide ? 2 : 6));
    p.rookTo = static_cast<uint8_t>(base + (queenSide ? 3 : 5));
    p.safe = span(p.kingFrom, p.kingTo);
    p.empty = (span(p.kingFrom, p.kingTo) | span(p.rookFrom, p.rookTo)) & ~squareBit(p.kingFrom) &
              ~squareBit(p.rookFrom);
    // Only a queen-side rook on the b-file stands between the king's target
    // and a square of the rank; a king-side rook beyond g can only be on h.
    if (queenSide && fileOf(p.rookFrom) == 1) p.exposed = squareBit(p.rookFrom - 1);
    return p;
}

[[maybe_unused]] const bool standardTablesReady = (setCastlingSquares(StandardCastlingSquares), true);

}  // namespace

void setCastlingSquares(const CastlingSquares& squares) {
    castlingSquares = squares;
    for (uint8_t& m : castleMask) m = 0xFF;
    for (int index = 0; index < 4; ++index) {
        castlePaths[index] = pathOf(squares, index);
        const uint8_t keep = static_cast<uint8_t>(~(1u << index));
        castleMask[squares.king[index & 1]] &= keep;
        castleMask[squares.rook[index]] &= keep;
    }
}
