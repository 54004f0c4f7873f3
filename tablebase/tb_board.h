// The prober's own small position: bitboards by colour and by piece type, the
// side to move and the en-passant square, with its legal moves made by copy.
// The engine's move generators read attack sets the evaluation fills in; the
// prober walks captures far from the search's records, so it keeps its own.
#pragma once

#include "board/types.h"

// Piece types as the table files number them.
enum TbPieceType : int { TbPawn = 1, TbKnight = 2, TbBishop = 3, TbRook = 4, TbQueen = 5, TbKing = 6 };

struct TbBoard {
    Bitboard byType[7];  // [TbPawn..TbKing], both colours; [0] unused
    Bitboard byColour[2];
    int side;
    int epSquare;  // 0 when there is none (a1 never is one)

    Bitboard pieces(int colour, int type) const { return byType[type] & byColour[colour]; }
    Bitboard occupied() const { return byColour[White] | byColour[Black]; }
};

enum TbMoveFlag : uint8_t { TbCapture = 1, TbEnPassant = 2, TbPawnMove = 4 };

struct TbMove {
    uint8_t from;
    uint8_t to;
    uint8_t promotion;  // the piece type promoted to, 0 for none
    uint8_t flags;
    bool zeroing() const { return (flags & (TbCapture | TbPawnMove)) != 0; }
};

// Enough for any legal position of up to eight pieces and far beyond.
constexpr int TbMoveCapacity = 256;

// The global position, bishops of both square colours as one type.
void tbBoardFromPosition(TbBoard& b);

bool tbInCheck(const TbBoard& b);

// The position after a legal or pseudo-legal move of the side to move.
void tbMakeMove(const TbBoard& b, TbMove move, TbBoard& next);

enum class TbMoves { All, Captures, EnPassant };
// The legal moves of the kind asked for (Captures: every capture but en
// passant, promotions to all four pieces); returns their count.
int tbLegalMoves(const TbBoard& b, TbMoves kind, TbMove* list);

// The positions after every legal capture but en passant (promotions to all
// four pieces); returns their count. children needs TbCaptureCapacity.
constexpr int TbCaptureCapacity = 64;  // 7 pieces allow at most 36 captures
int tbCaptureChildren(const TbBoard& b, TbBoard* children);

// True when the side to move has no legal move and is in check.
bool tbIsCheckmate(const TbBoard& b);
