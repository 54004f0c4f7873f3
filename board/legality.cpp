// Tests on one move before it is made: legality, validity of stored moves,
// check, threat answer and the static exchange test with a margin.
#include "board/legality.h"

#include "board/castling.h"
#include "board/side_constants.h"
#include "board/tables.h"

const int pieceValue[16] = {0, 0, 90, 90, 325, 325, 325, 325, 325, 325, 510, 510, 975, 975, 30000, 30000};

namespace {

inline Bitboard bishopsOf(int colour) {
    return board.bitboards[WhiteLightBishop + colour] | board.bitboards[WhiteDarkBishop + colour];
}
inline Bitboard diagonalMoversOf(int colour) { return bishopsOf(colour) | board.bitboards[WhiteQueen + colour]; }
inline Bitboard orthogonalMoversOf(int colour) {
    return board.bitboards[WhiteRook + colour] | board.bitboards[WhiteQueen + colour];
}

// Kinds a stored move may carry; the bishop kind must match the square colour.
inline bool isKnownKind(Move move) {
    switch (move & 0xF000) {
        case MoveNormal: case MoveCastle: case MoveEnPassant: case PromoteKnight: case PromoteRook: case PromoteQueen:
            return true;
        case PromoteLightBishop: return isLightSquare(moveTo(move));
        case PromoteDarkBishop: return !isLightSquare(moveTo(move));
        default: return false;
    }
}

// The attacker of one side on d that the exchange uses next, in the order pawn,
// knight, bishop, rook, queen, king; -1 when the set is empty.
template <int Colour>
inline int cheapestAttacker(Bitboard attackers) {
    using S = SideConstants<Colour>;
    const Bitboard kinds[6] = {board.bitboards[S::Pawn], board.bitboards[S::Knight],
                               board.bitboards[S::LightBishop] | board.bitboards[S::DarkBishop],
                               board.bitboards[S::Rook], board.bitboards[S::Queen], board.bitboards[S::King]};
    for (Bitboard kind : kinds)
        if (attackers & kind) return lowestSquare(attackers & kind);
    return -1;
}

// After the attacker on s left d, a slider of the same side behind it on the
// same line joins. The kind of the departed piece picks the sliders: diagonal
// ones after a pawn or bishop, orthogonal ones after a rook, and both kinds
// after a queen (the line's direction is not looked at there, so a rook behind
// a queen on a diagonal joins as well: a cheap rule the move ordering is tuned with).
template <int Colour>
inline void addXray(Bitboard& attackers, Bitboard occ, int d, int s) {
    const int piece = board.squares[s];
    if ((piece >= WhiteKnight && piece < WhiteLightBishop) || piece >= WhiteKing) return;
    const Bitboard movers = piece < WhiteRook    ? diagonalMoversOf(Colour)  // pawn or bishop
                            : piece < WhiteQueen ? orthogonalMoversOf(Colour)
                                                 : diagonalMoversOf(Colour) | orthogonalMoversOf(Colour);
    Bitboard candidates = line[d][s] & movers & occ & ~attackers;
    while (candidates) {
        int t = popLowest(candidates);
        if (!(between[d][t] & occ)) {
            attackers |= squareBit(t);
            return;
        }
    }
}

}  // namespace

template <int Us>
bool isLegalMove(Move move) {
    using S = SideConstants<Us>;
    const PositionState* st = currentState;
    const int from = moveFrom(move), to = moveTo(move);
    const int k = kingSquare(Us);
    const Bitboard ownBlockers = Us == White ? st->whiteKingBlockers : st->blackKingBlockers;
    if ((ownBlockers & squareBit(from)) && !(line[k][from] & squareBit(to))) return false;
    if ((move & 0xF000) == MoveEnPassant) {
        const int victim = to ^ 8;
        const Bitboard enemySliders = orthogonalMoversOf(S::Them);
        if (rankOf(k) == rankOf(from) && (enemySliders & rankMask[rankOf(k)])) {
            Bitboard occ = occupancy() & ~squareBit(from) & ~squareBit(victim);
            if (rookAttacks(k, occ) & enemySliders) return false;
        }
        // The captured pawn may be the only piece between the king and an enemy slider.
        if ((ownBlockers & squareBit(victim)) && !(line[k][victim] & squareBit(to))) return false;
    }
    return true;
}

template <int Us>
bool isValidMove(Move move) {
    using S = SideConstants<Us>;
    constexpr int Them = S::Them;
    const PositionState* st = currentState;
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = board.squares[from];
    const int target = board.squares[to];
    if (piece < WhitePawn || (piece & 1) != Us) return false;
    // The king's target may hold the castling rook, or the king itself.
    if ((move & 0xF000) == MoveCastle) {
        const int index = castleIndexOf(move);
        const CastlePath& path = castlePaths[index];
        return piece == S::King && (index & 1) == Us && from == path.kingFrom && to == path.kingTo &&
               (st->castleRights & (1 << index)) && castlingPathClear<Us>(path, occupancy(), st->attacks[Them]);
    }
    if (target != 0 && ((target & 1) == Us || target >= WhiteKing)) return false;
    if (!isKnownKind(move)) return false;

    const Move kind = move & 0xF000;
    if (kind == MoveEnPassant)
        return piece == S::Pawn && st->epSquare != 0 && to == st->epSquare &&
               (pawnAttackTable[Us][from] & squareBit(to));
    if (isPromotion(move) && piece != S::Pawn) return false;

    if (piece == S::Pawn) {
        // A promotion kind belongs to a move onto the last rank, and only there.
        const bool lastRank = (squareBit(to) & S::LastRank) != 0;
        if (lastRank != isPromotion(move)) return false;
        if (to == from + S::Forward) return target == 0;
        if (to == from + 2 * S::Forward)
            return (squareBit(to) & S::FourthRank) && target == 0 && board.squares[from + S::Forward] == 0;
        return (pawnAttackTable[Us][from] & squareBit(to)) && target != 0;
    }
    if (piece == S::King) {
        const Bitboard enemyAttacks = st->attacks[Them];
        if (!(kingAttacks[from] & squareBit(to)) || (enemyAttacks & squareBit(to))) return false;
        // In check, the checking slider's line goes on behind the king, and
        // that square is not in the attack set yet: the king itself blocks it.
        if (!(enemyAttacks & squareBit(from))) return true;
        const Bitboard occ = occupancy() & ~squareBit(from);
        return !(rookAttacks(to, occ) & orthogonalMoversOf(Them)) && !(bishopAttacks(to, occ) & diagonalMoversOf(Them));
    }
    if (piece == S::Knight) return (knightAttacks[from] & squareBit(to)) != 0;
    return (st->sliderAttacks[from] & squareBit(to)) != 0;
}

template <int Us>
bool givesCheck(Move move) {
    using S = SideConstants<Us>;
    const PositionState* st = currentState;
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = board.squares[from];
    const int k = kingSquare(S::Them);
    const Bitboard kingBit = squareBit(k);
    const Bitboard enemyBlockers = Us == White ? st->blackKingBlockers : st->whiteKingBlockers;
    if ((enemyBlockers & squareBit(from)) && !(line[k][from] & squareBit(to))) return true;

    if (piece < WhiteKnight) {
        if (pawnAttackTable[Us][to] & kingBit) return true;
        return (squareBit(to) & S::LastRank) && rankOf(k) == rankOf(to) && !(between[k][to] & occupancy());
    }
    if (piece < WhiteLightBishop) return (knightAttacks[to] & kingBit) != 0;
    if (piece >= WhiteKing) return false;
    const Bitboard lines = piece < WhiteRook ? diagLines[to] : piece < WhiteQueen ? orthoLines[to] : queenLines[to];
    return (lines & kingBit) && !(between[k][to] & occupancy());
}

template <int Us>
bool answersThreat(Move move, Bitboard threat) {
    if (!threat) return false;
    const int from = moveFrom(move), to = moveTo(move);
    if (threat & squareBit(from)) return true;
    const int piece = board.squares[from];
    if (piece >= WhiteKing) return false;
    if (piece < WhiteKnight) return (pawnAttackTable[Us][to] & threat) != 0;
    if (piece < WhiteLightBishop) return (knightAttacks[to] & threat) != 0;
    const Bitboard occ = occupancy();
    const Bitboard reach = piece < WhiteRook   ? bishopAttacks(to, occ)
                           : piece < WhiteQueen ? rookAttacks(to, occ)
                                                : queenAttacks(to, occ);
    return (reach & threat & ~currentState->sliderAttacks[from]) != 0;
}

template <int Us>
bool seeAtLeastByExchange(Move move, int margin) {
    using S = SideConstants<Us>;
    constexpr int Them = S::Them;
    const PositionState* st = currentState;
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = board.squares[from];
    const int attackerValue = pieceValue[piece];
    const int victimValue = pieceValue[board.squares[to]];
    const int loss = attackerValue - victimValue;

    const Bitboard enemyBlockers = Us == White ? st->blackKingBlockers : st->whiteKingBlockers;
    if (enemyBlockers & squareBit(from)) return true;
    if ((move & 0xF000) == MoveEnPassant) return true;
    if (!(st->attacks[Them] & squareBit(to))) return true;

    const Bitboard enemyPawns = pawnAttackTable[Us][to] & board.bitboards[S::EnemyPawn];
    if (enemyPawns && loss + margin > 90) return false;
    const Bitboard enemyKnights = knightAttacks[to] & board.bitboards[S::EnemyKnight];
    if ((enemyPawns | enemyKnights) && loss + margin > 325) return false;
    Bitboard occ = occupancy() & ~squareBit(from);
    const Bitboard diagonal = bishopAttacks(to, occ);
    if ((diagonal & bishopsOf(Them)) && loss + margin > 325) return false;

    const Bitboard orthogonal = rookAttacks(to, occ);
    Bitboard enemy = enemyPawns | enemyKnights | (kingAttacks[to] & board.bitboards[S::EnemyKing]) |
                     (orthogonal & orthogonalMoversOf(Them)) | (diagonal & diagonalMoversOf(Them));
    Bitboard mine = (pawnAttackTable[Them][to] & board.bitboards[S::Pawn]) |
                    (knightAttacks[to] & board.bitboards[S::Knight]) |
                    (kingAttacks[to] & board.bitboards[S::King]) | (orthogonal & orthogonalMoversOf(Us)) |
                    (diagonal & diagonalMoversOf(Us));
    mine &= ~squareBit(from);

    int balance = victimValue;
    int standing = attackerValue;  // value of the own piece now on the destination
    for (;;) {
        int s = cheapestAttacker<Them>(enemy);
        if (s < 0) return true;
        balance -= standing;
        standing = pieceValue[board.squares[s]];
        if (board.squares[s] < WhiteKing) {
            enemy &= ~squareBit(s);
            occ &= ~squareBit(s);
            addXray<Them>(enemy, occ, to, s);
        }
        if (balance < -15000) return false;
        if (balance + standing < margin) return false;
        balance += standing;

        s = cheapestAttacker<Us>(mine);
        if (s < 0) return false;
        const int value = pieceValue[board.squares[s]];
        if (board.squares[s] < WhiteKing) {
            mine &= ~squareBit(s);
            occ &= ~squareBit(s);
            addXray<Us>(mine, occ, to, s);
        }
        if (balance > 15000) return true;
        if (balance - value >= margin) return true;
        standing = value;
    }
}

template bool isLegalMove<White>(Move);
template bool isLegalMove<Black>(Move);
template bool isValidMove<White>(Move);
template bool isValidMove<Black>(Move);
template bool givesCheck<White>(Move);
template bool givesCheck<Black>(Move);
template bool answersThreat<White>(Move, Bitboard);
template bool answersThreat<Black>(Move, Bitboard);
template bool seeAtLeastByExchange<White>(Move, int);
template bool seeAtLeastByExchange<Black>(Move, int);
