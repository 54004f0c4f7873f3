// Move generation and copy-make for the prober's position.
#include "tablebase/tb_board.h"

#include "board/position.h"
#include "board/tables.h"

namespace {

// Builds the prober's board from the engine's position and generates legal moves on it by making
// each one on a copy. generate walks the pawns and then the other pieces and passes candidates to
// addIfLegal, which keeps a move only if the mover's king is not attacked afterwards. Survivors go
// to a collector chosen by template, so one generator yields both move lists and child positions.
// The engine's own position is only read, and castling is not generated.
int typeOfCode(int code) {
    switch (code >> 1) {
    case WhitePawn >> 1: return TbPawn;
    case WhiteKnight >> 1: return TbKnight;
    case WhiteLightBishop >> 1:
    case WhiteDarkBishop >> 1: return TbBishop;
    case WhiteRook >> 1: return TbRook;
    case WhiteQueen >> 1: return TbQueen;
    default: return TbKing;
    }
}

bool attackedBy(const TbBoard& b, int square, int colour) {
    const Bitboard them = b.byColour[colour];
    const Bitboard occ = b.occupied();
    // The lookup runs backwards: a pawn attacks the square from exactly those squares that an
    // opposing pawn standing there would attack. For white against e4 these are d3 and f3, which a
    // black pawn on e4 attacks.
    if (pawnAttackTable[colour ^ 1][square] & b.byType[TbPawn] & them) return true;
    if (knightAttacks[square] & b.byType[TbKnight] & them) return true;
    if (kingAttacks[square] & b.byType[TbKing] & them) return true;
    const Bitboard diagonal = (b.byType[TbBishop] | b.byType[TbQueen]) & them;
    if (diagonal && (bishopAttacks(square, occ) & diagonal)) return true;
    const Bitboard straight = (b.byType[TbRook] | b.byType[TbQueen]) & them;
    return straight && (rookAttacks(square, occ) & straight);
}

Bitboard attacksOf(int type, int square, Bitboard occ) {
    switch (type) {
    case TbKnight: return knightAttacks[square];
    case TbBishop: return bishopAttacks(square, occ);
    case TbRook: return rookAttacks(square, occ);
    case TbQueen: return queenAttacks(square, occ);
    default: return kingAttacks[square];
    }
}

// Collectors of legal moves: the moves, or the positions after them.
struct MoveList {
    // Belongs to the caller. take writes without a bound check, so the array must have room for
    // every move of the position.
    TbMove* moves;
    int count = 0;
    void take(TbMove move, const TbBoard&) { moves[count++] = move; }
};
struct ChildList {
    TbBoard* children;
    int count = 0;
    void take(TbMove, const TbBoard& next) { children[count++] = next; }
};

// Passes the move on when it leaves the mover's king safe.
template <class List>
void addIfLegal(const TbBoard& b, TbMove move, List& list) {
    TbBoard next;
    tbMakeMove(b, move, next);
    // The king is looked up after the move, so a king move is tested on its new square. An
    // en-passant capture has both pawns off their old squares by then, which exposes a check along
    // the rank.
    const Bitboard king = next.pieces(b.side, TbKing);
    if (king && attackedBy(next, lowestSquare(king), b.side ^ 1)) return;
    list.take(move, next);
}

template <class List>
void addPawnMove(const TbBoard& b, int from, int to, uint8_t flags, List& list) {
    const int lastRank = b.side == White ? 7 : 0;
    if (rankOf(to) == lastRank) {
        // Relies on TbKnight to TbQueen being consecutive, and leaves out pawn and king.
        for (int type = TbQueen; type >= TbKnight; --type)
            addIfLegal(b, TbMove{uint8_t(from), uint8_t(to), uint8_t(type), flags}, list);
    } else {
        addIfLegal(b, TbMove{uint8_t(from), uint8_t(to), 0, flags}, list);
    }
}

}  // namespace

void tbBoardFromPosition(TbBoard& b) {
    for (Bitboard& t : b.byType) t = 0;
    b.byColour[White] = board.bitboards[WhitePieces];
    b.byColour[Black] = board.bitboards[BlackPieces];
    // Or-ing is needed because the light and dark bishop codes both land in TbBishop.
    for (int code = WhitePawn; code <= BlackKing; ++code) b.byType[typeOfCode(code)] |= board.bitboards[code];
    b.side = currentState->side;
    b.epSquare = currentState->epSquare;
}

bool tbInCheck(const TbBoard& b) {
    const Bitboard king = b.pieces(b.side, TbKing);
    return king && attackedBy(b, lowestSquare(king), b.side ^ 1);
}

void tbMakeMove(const TbBoard& b, TbMove move, TbBoard& next) {
    next = b;
    const Bitboard from = squareBit(move.from);
    const Bitboard to = squareBit(move.to);
    const int us = b.side;
    int type = TbPawn;
    while (!(b.byType[type] & from)) ++type;  // the mover is on its square: the loop ends
    if (move.flags & TbEnPassant) {
        // Flipping bit 3 steps between the en-passant square and the pawn behind it, for either
        // side: e6 (44) gives e5 (36), and e3 (20) gives e4 (28).
        const Bitboard victim = squareBit(move.to ^ 8);
        next.byType[TbPawn] &= ~victim;
        next.byColour[us ^ 1] &= ~victim;
    } else if (move.flags & TbCapture) {
        // Must come before the mover is placed: when a rook takes a rook, clearing the square
        // later would erase the capturer too.
        for (int t = TbPawn; t <= TbKing; ++t) next.byType[t] &= ~to;
        next.byColour[us ^ 1] &= ~to;
    }
    next.byType[type] &= ~from;
    next.byType[move.promotion ? move.promotion : type] |= to;
    next.byColour[us] = (next.byColour[us] & ~from) | to;
    next.epSquare = 0;
    // Only a double step differs by exactly 16: e2 (12) to e4 (28) sets e3 (20). The square is set
    // even if no enemy pawn can capture there.
    if (type == TbPawn && (move.from ^ move.to) == 16) next.epSquare = (move.from + move.to) / 2;
    next.side = us ^ 1;
}

namespace {

template <class List>
void generate(const TbBoard& b, TbMoves kind, List& list) {
    const int us = b.side;
    const Bitboard own = b.byColour[us];
    const Bitboard them = b.byColour[us ^ 1];
    const Bitboard occ = own | them;
    const int forward = us == White ? 8 : -8;
    const int startRank = us == White ? 1 : 6;

    for (Bitboard pawns = b.pieces(us, TbPawn); pawns;) {
        const int from = popLowest(pawns);
        if (kind == TbMoves::EnPassant) {
            if (b.epSquare && (pawnAttackTable[us][from] & squareBit(b.epSquare)))
                addPawnMove(b, from, b.epSquare, TbCapture | TbEnPassant | TbPawnMove, list);
            continue;
        }
        for (Bitboard hits = pawnAttackTable[us][from] & them; hits;)
            addPawnMove(b, from, popLowest(hits), TbCapture | TbPawnMove, list);
        // Captures stop here, so they include capturing promotions but neither en passant nor
        // quiet promotions.
        if (kind != TbMoves::All) continue;
        if (b.epSquare && (pawnAttackTable[us][from] & squareBit(b.epSquare)))
            addPawnMove(b, from, b.epSquare, TbCapture | TbEnPassant | TbPawnMove, list);
        // Pawns must stand on ranks 2 to 7, or this square could leave the board. If it is
        // occupied, the double step is ruled out as well.
        const int one = from + forward;
        if (occ & squareBit(one)) continue;
        addPawnMove(b, from, one, TbPawnMove, list);
        if (rankOf(from) == startRank && !(occ & squareBit(one + forward)))
            addPawnMove(b, from, one + forward, TbPawnMove, list);
    }
    if (kind == TbMoves::EnPassant) return;

    const Bitboard targets = kind == TbMoves::All ? ~own : them;
    for (int type = TbKnight; type <= TbKing; ++type) {
        for (Bitboard movers = b.pieces(us, type); movers;) {
            const int from = popLowest(movers);
            for (Bitboard to = attacksOf(type, from, occ) & targets; to;) {
                const int square = popLowest(to);
                const uint8_t flags = (them & squareBit(square)) ? TbCapture : 0;
                addIfLegal(b, TbMove{uint8_t(from), uint8_t(square), 0, flags}, list);
            }
        }
    }
}

}  // namespace

int tbLegalMoves(const TbBoard& b, TbMoves kind, TbMove* moves) {
    MoveList list{moves};
    generate(b, kind, list);
    return list.count;
}

int tbCaptureChildren(const TbBoard& b, TbBoard* children) {
    ChildList list{children};
    generate(b, TbMoves::Captures, list);
    return list.count;
}

bool tbIsCheckmate(const TbBoard& b) {
    // Testing for check first tells mate from stalemate and saves generating moves in quiet
    // positions.
    if (!tbInCheck(b)) return false;
    TbMove moves[TbMoveCapacity];
    return tbLegalMoves(b, TbMoves::All, moves) == 0;
}
