// The complete legal move list of the current position, built from the
// engine's own generators and legality test, with every promotion piece.
#include "board/legality.h"
#include "board/movegen.h"
#include "eval/evaluate.h"

namespace {

// Pseudo-legal words of one node never reach this (218 legal moves at most).
constexpr int WordCapacity = 512;

template <int Us>
int legalMovesOf(Move* moves) {
    PositionState* st = currentState;
    const Bitboard savedTargets = st->targets;
    MoveWord words[WordCapacity];
    if (st->attacks[Us ^ 1] & board.bitboards[WhiteKing + Us]) {
        st->targets = ~Bitboard(0);
        generateEvasions<Us>(words);
    } else {
        st->targets = board.bitboards[Us ^ 1];
        generateQuietMoves<Us>(generateCaptures<Us>(words));
    }
    st->targets = savedTargets;

    int count = 0;
    for (const MoveWord* w = words; *w && count < LegalMoveCapacity; ++w) {
        const Move move = static_cast<Move>(*w);
        if (isLegalMove<Us>(move)) moves[count++] = move;
    }
    return count;
}

}  // namespace

int listLegalMoves(Move* moves) {
    evaluate();
    return currentState->side == White ? legalMovesOf<White>(moves) : legalMovesOf<Black>(moves);
}
