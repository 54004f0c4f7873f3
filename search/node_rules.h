// Small position tests shared by the tree searches: ply, draws by rule, check,
// pawn and piece conditions, gains and the move that takes back our last move.
#pragma once

#include <algorithm>

#include "board/legality.h"
#include "board/position.h"
#include "board/side_constants.h"
#include "board/types.h"
#include "eval/evaluate.h"
#include "search/node_flags.h"

inline int currentPly() { return static_cast<int>(currentState - stateStack); }

// Fifty plies without progress, or the current key seen 4, 6, 8, ... plies back
// within the reversible part of the line (one repetition is a draw). The one
// repetition test: the searches, the root's move test and the printed lines use it.
inline bool drawnByRule() {
    const PositionState* s = currentState;
    if (s->fiftyCount >= 100) return true;
    if (s->fiftyCount >= 4) {
        int limit = std::min<int>(s->fiftyCount, keyHistoryCount);
        for (int back = 4; back <= limit; back += 2)
            if (keyHistory[keyHistoryCount - back] == s->key) return true;
    }
    return false;
}

template <int Us>
inline bool inCheck() {
    return (currentState->attacks[Us ^ 1] & board.bitboards[WhiteKing + Us]) != 0;
}

template <int Us>
inline Bitboard enemyPieces() {
    return board.bitboards[Us ^ 1];
}

// Enemy pawns one step from promotion (blocked ones included).
template <int Us>
inline Bitboard enemyPawnsOnSeventh() {
    constexpr int Them = Us ^ 1;
    return board.bitboards[WhitePawn + Them] & SideConstants<Them>::SeventhRank;
}

// An enemy pawn one step from promotion with the square in front of it empty.
template <int Us>
inline bool enemyPawnCanPromote() {
    constexpr int Them = Us ^ 1;
    return (SideConstants<Them>::pushed(enemyPawnsOnSeventh<Us>()) & ~occupancy()) != 0;
}

// Us has a piece other than pawns and the king.
template <int Us>
inline bool hasPieces() {
    return (board.bitboards[Us] & ~(board.bitboards[WhitePawn + Us] | board.bitboards[WhiteKing + Us])) != 0;
}

// A push of a passed pawn from the mover's 6th or 7th rank.
template <int Us>
inline bool passedPawnPush(Move m) {
    int from = moveFrom(m);
    int rank = Us == White ? rankOf(from) : 7 - rankOf(from);
    return (currentState->passedPawns & squareBit(from)) != 0 && (rank == 5 || rank == 6);
}

// How much the quiet move m is expected to change the mover's evaluation.
inline int gainOf(Move m) { return gainTable[board.squares[moveFrom(m)]][m & 0xFFF]; }

// Quiet and without any kind flag (castling excluded).
inline bool isPlainQuiet(Move m) { return (m & 0xF000) == 0 && board.squares[moveTo(m)] == 0; }

// The move that puts the piece of our previous move back onto its empty
// origin, or 0. Callers apply their own score and fiftyCount conditions.
inline Move returningMove() {
    if (currentState == stateStack) return 0;
    Move previous = (currentState - 1)->move;
    if (previous == 0 || (previous & 0xF000) != 0 || board.squares[moveFrom(previous)] != 0) return 0;
    return makeMoveCode(moveTo(previous), moveFrom(previous));
}

inline int floorLog2(int n) { return 31 - __builtin_clz(static_cast<unsigned>(n)); }

// Bounds computed below a score (singular margins, lowered bounds) stay inside
// the score range, so that every value stored in a 16-bit field fits.
inline int keepAboveMated(int bound) { return std::max(bound, -MateScore + 1); }

// The extension given by the parent, from the node flags.
inline int parentExtension(uint32_t flags) { return static_cast<int>((flags & ParentExtensionMask) >> ParentExtensionShift); }
inline uint32_t extensionFlags(int extension) { return static_cast<uint32_t>(extension) << ParentExtensionShift; }

// The capture takes a piece worth more than the capturing one.
inline bool winsByValue(Move m) {
    return pieceValue[board.squares[moveTo(m)]] > pieceValue[board.squares[moveFrom(m)]];
}

// Victim thresholds: drops from targets, cumulatively, the enemy piece classes
// whose capture cannot lift the evaluation up to bound (pawns at +200, minor
// pieces at +500, rooks at +700, queens at +1400). Returns the margin value of
// the last class dropped, or NoMargin when none was.
constexpr int NoMargin = -2 * MateScore;
template <int Us>
inline int dropHopelessVictims(int bound, int eval, Bitboard& targets) {
    constexpr int Them = Us ^ 1;
    int margin = NoMargin;
    if (bound >= eval + 200) {
        targets &= ~board.bitboards[WhitePawn + Them];
        margin = eval + 200;
        if (bound >= eval + 500) {
            targets &= ~(board.bitboards[WhiteKnight + Them] | board.bitboards[WhiteLightBishop + Them] |
                         board.bitboards[WhiteDarkBishop + Them]);
            margin = eval + 500;
            if (bound >= eval + 700) {
                targets &= ~board.bitboards[WhiteRook + Them];
                margin = eval + 700;
                if (bound >= eval + 1400) {
                    targets &= ~board.bitboards[WhiteQueen + Them];
                    margin = eval + 1400;
                }
            }
        }
    }
    return margin;
}
