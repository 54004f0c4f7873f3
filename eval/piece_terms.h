// Piece terms of the evaluation (queens, rooks, knights, bishops, king attack,
// passed pawns, threats), one colour template each; used only by evaluate.cpp.
#pragma once

#include "board/position.h"
#include "board/tables.h"
#include "eval/eval_util.h"
#include "eval/pawns.h"
#include "eval/weights.h"

// Working values of one evaluation; the score is White's point of view.
struct EvalWork {
    Bitboard pieces[16];  // the board's sets, copied: stores elsewhere cannot touch them
    PackedScore score;
    int32_t kingAttack[2];  // [c]: c's attack on the enemy king, weight << 16 | count
    int kingSq[2];
    Bitboard occupied;
    Bitboard kingZone[2];
    Bitboard safe[2];  // squares where c's pieces are not en prise to pawns
    // Built here and stored to the position's record once at the end: kept
    // apart from it, they need no reload of the board after every update.
    Bitboard pawnAttacks[2];
    Bitboard attacks[2];
    Bitboard threatened;
    Bitboard kingBlockers[2];  // [c]: lone blockers in front of c's king
    Bitboard passedPawns;
    // Unions of the copied sets that many terms ask for, formed once.
    Bitboard bishopSet[2];
    Bitboard minorSet[2];
    Bitboard heavySet[2];  // rooks and queens
    const PawnEntry* pawns;
};

namespace eval_terms {

constexpr int32_t attackUnit(int weight) { return weight * 65536 + 1; }

template <int Us>
inline Bitboard pieces(const EvalWork& w, int code) {
    return w.pieces[code + Us];
}
template <int Us>
inline Bitboard bishops(const EvalWork& w) {
    return w.bishopSet[Us];
}
template <int Us>
inline Bitboard minors(const EvalWork& w) {
    return w.minorSet[Us];
}
template <int Us>
inline Bitboard heavies(const EvalWork& w) {
    return w.heavySet[Us];
}
inline void formUnions(EvalWork& w) {
    for (int c = White; c <= Black; ++c) {
        w.bishopSet[c] = w.pieces[WhiteLightBishop + c] | w.pieces[WhiteDarkBishop + c];
        w.minorSet[c] = w.pieces[WhiteKnight + c] | w.bishopSet[c];
        w.heavySet[c] = w.pieces[WhiteRook + c] | w.pieces[WhiteQueen + c];
    }
}

// Outpost square for Us: files b-g, relative ranks 4-6, no enemy pawn able to chase it away.
template <int Us>
inline bool outpostSquare(const EvalWork& w, int s) {
    constexpr int Them = Us ^ 1;
    constexpr Bitboard Zone = Us == White ? 0x00007E7E7E000000ULL : 0x0000007E7E7E0000ULL;
    // Adjacent files strictly ahead of s are those from the square in front of it on (one lookup).
    return hasSquare(Zone, s) && !(pieces<Them>(w, WhitePawn) & adjacentFilesAhead[Us][forwardSquare<Us>(s)]);
}

// A slider of Us on `from` with exactly one piece between it and the enemy king.
template <int Us>
inline void loneBlocker(EvalWork& w, int from, int row) {
    constexpr int Them = Us ^ 1;
    Bitboard b = between[w.kingSq[Them]][from] & w.occupied;
    if (!b || (b & (b - 1))) return;
    w.kingBlockers[Them] |= b;
    if (row == PinQueenDiagonal && !(diagLines[from] & b)) row = PinQueenLine;
    addTerm<Us>(w.score, PinWeight[row][board.squares[lowestSquare(b)] ^ Us]);
}

// Does an attack set reach an enemy piece on a safe square or the enemy king zone?
template <int Us>
inline bool reachesTarget(const EvalWork& w, Bitboard a) {
    constexpr int Them = Us ^ 1;
    return (a & ((w.pieces[WhitePieces + Them] & w.safe[Us]) | w.kingZone[Them])) != 0;
}

template <int Us, bool HardwarePop>
void queens(EvalWork& w, const PositionState* st) {
    constexpr int Them = Us ^ 1;
    Bitboard theirPieces = w.pieces[WhitePieces + Them];
    Bitboard theirKing = pieces<Them>(w, WhiteKing);
    for (Bitboard b = pieces<Us>(w, WhiteQueen); b;) {
        int q = popLowest(b);
        Bitboard a = st->sliderAttacks[q];
        w.attacks[Us] |= a;
        // The small line table first: the squares between, from a 32 KB table, only when on a line.
        if (queenLines[q] & theirKing) loneBlocker<Us>(w, q, PinQueenDiagonal);

        Bitboard zoneHits = a & w.kingZone[Them];
        if (zoneHits) {
            w.kingAttack[Us] += attackUnit(40);
            // Batteries: a bishop or rook next in line with the queen adds to the attack count.
            Bitboard partners = a & ((bishops<Us>(w) & diagLines[q]) | (pieces<Us>(w, WhiteRook) & orthoLines[q]));
            if (partners)
                for (Bitboard z = zoneHits; z;)
                    if (line[q][popLowest(z)] & partners) w.kingAttack[Us] += 1;
        }
        PackedScore s = 0;
        if (a & w.kingZone[Us]) s += makeScore(5, 2);
        if (a & w.safe[Us] & theirPieces) s += makeScore(4, 4);
        s += makeScore(2, 4) * popCount<HardwarePop>(a & w.safe[Us]);
        if (relativeRank<Us>(q) == 6 &&
            ((pieces<Them>(w, WhitePawn) | theirKing) & (relativeRankMask<Us>(6) | relativeRankMask<Us>(7)))) {
            if ((a & pieces<Us>(w, WhiteRook) & relativeRankMask<Us>(6)) && (theirKing & relativeRankMask<Us>(7)))
                s += makeScore(-3, 32);
            else
                s += makeScore(-5, 19);
        }
        addTerm<Us>(w.score, s);
    }
}

template <int Us, bool HardwarePop>
void rooks(EvalWork& w, const PositionState* st) {
    constexpr int Them = Us ^ 1;
    Bitboard ourPawns = pieces<Us>(w, WhitePawn);
    Bitboard theirPawns = pieces<Them>(w, WhitePawn);
    Bitboard theirKing = pieces<Them>(w, WhiteKing);
    Bitboard ourHeavies = heavies<Us>(w);
    for (Bitboard b = pieces<Us>(w, WhiteRook); b;) {
        int r = popLowest(b);
        Bitboard a = st->sliderAttacks[r];
        w.attacks[Us] |= a;
        if (orthoLines[r] & theirKing) loneBlocker<Us>(w, r, PinRook);

        PackedScore s = makeScore(2, 3) * popCount<HardwarePop>(a & ~w.pawnAttacks[Them] & ~ourPawns);
        Bitboard zoneHits = a & w.kingZone[Them];
        if (zoneHits) {
            w.kingAttack[Us] += attackUnit(25);
            Bitboard partners = a & ourHeavies;
            if (partners)
                for (Bitboard z = zoneHits; z;)
                    if (line[r][popLowest(z)] & partners) w.kingAttack[Us] += 1;
        }
        if (a & w.kingZone[Us]) s += makeScore(3, 1);
        if (a & theirPawns & w.safe[Us]) s += makeScore(2, 3);
        if (a & minors<Them>(w) & w.safe[Us]) s += makeScore(4, 5);
        w.threatened |= a & pieces<Them>(w, WhiteQueen);

        Bitboard ahead = frontSpan[Us][r];
        if (!(ahead & ourPawns)) {
            PackedScore file = makeScore(4, 0);
            if (!(ahead & theirPawns)) {
                file = makeScore(23, 15);
                Bitboard guarded = ahead & minors<Them>(w) & w.pawnAttacks[Them];
                if (guarded) {
                    int x = nearestSquare<Us>(guarded);
                    file = (ourPawns & adjacentFiles[fileOf(x)] & ranksBehind<Us>(rankOf(x))) ? makeScore(22, 6)
                                                                                              : makeScore(11, -1);
                }
            } else {
                int x = nearestSquare<Us>(ahead & theirPawns);
                if (!(theirPawns & adjacentFiles[fileOf(x)] & ranksAhead<Us>(rankOf(x)))) file = makeScore(13, 10);
            }
            if (ahead & theirKing) file += makeScore(9, 0);
            s += file;
        }

        if (outpostSquare<Us>(w, r) && hasSquare(w.pawnAttacks[Us], r))
            s += reachesTarget<Us>(w, a & rankMask[rankOf(r)]) ? makeScore(4, 6) : makeScore(1, 2);

        int rr = relativeRank<Us>(r);
        if (rr == 6) {
            if ((theirPawns | theirKing) & (relativeRankMask<Us>(6) | relativeRankMask<Us>(7))) {
                if ((a & ourHeavies & relativeRankMask<Us>(6)) && (theirKing & relativeRankMask<Us>(7)))
                    s += makeScore(23, 29);
                else
                    s += makeScore(8, 16);
            }
        } else if (rr == 7) {
            if (theirKing & relativeRankMask<Us>(7)) s += makeScore(7, 0);
        } else if (rr == 5) {
            if ((theirPawns | theirKing) & ~ranksBehind<Us>(rankOf(r))) s += makeScore(12, 4);
        }
        addTerm<Us>(w.score, s);
    }
}

template <int Us, bool HardwarePop>
void knights(EvalWork& w) {
    constexpr int Them = Us ^ 1;
    for (Bitboard b = pieces<Us>(w, WhiteKnight); b;) {
        int n = popLowest(b);
        Bitboard a = knightAttacks[n];
        w.attacks[Us] |= a;
        if (a & w.kingZone[Them]) w.kingAttack[Us] += attackUnit(15);

        PackedScore s = makeScore(6, 3) * popCount<HardwarePop>(a & ranksAhead<Us>(rankOf(n)) & w.safe[Us]);
        if (a & w.kingZone[Us]) s += makeScore(4, 2);
        if (a & pieces<Them>(w, WhitePawn) & w.safe[Us]) s += makeScore(3, 4);
        if (a & bishops<Them>(w)) s += makeScore(5, 5);
        w.threatened |= a & heavies<Them>(w);

        if (outpostSquare<Us>(w, n)) {
            if (!hasSquare(w.pawnAttacks[Us], n)) s += makeScore(12, 2);
            else if (!reachesTarget<Us>(w, a)) s += makeScore(21, 9);
            else {
                s += relativeRank<Us>(n) == 4 ? makeScore(28, 16) : makeScore(26, 14);
                if (fileOf(n) == 3 || fileOf(n) == 4) s += makeScore(3, 3);
            }
        }
        addTerm<Us>(w.score, s);
    }
}

template <int Us, bool HardwarePop>
void bishopTerms(EvalWork& w, const PositionState* st) {
    constexpr int Them = Us ^ 1;
    Bitboard theirPawns = pieces<Them>(w, WhitePawn);
    for (Bitboard b = bishops<Us>(w); b;) {
        int sq = popLowest(b);
        Bitboard a = st->sliderAttacks[sq];
        w.attacks[Us] |= a;
        if (diagLines[sq] & pieces<Them>(w, WhiteKing)) loneBlocker<Us>(w, sq, PinBishop);
        if (a & w.kingZone[Them]) w.kingAttack[Us] += attackUnit(15);

        PackedScore s = makeScore(5, 3) * popCount<HardwarePop>(a & ranksAhead<Us>(rankOf(sq)) & w.safe[Us]);
        if (a & w.kingZone[Us]) s += makeScore(2, 1);
        if (a & theirPawns & w.safe[Us]) s += makeScore(3, 4);
        if (a & pieces<Them>(w, WhiteKnight)) s += makeScore(5, 5);
        w.threatened |= a & heavies<Them>(w);

        // Enemy pawns ahead on the bishop's colour are targets (own ones hem it in: bishopPawnColours).
        bool light = isLightSquare(sq);
        Bitboard colour = light ? LightSquares : ~LightSquares;
        s += makeScore(0, 2) * popCount<HardwarePop>(theirPawns & colour & ranksAhead<Us>(rankOf(sq)) & w.safe[Us]);

        if (outpostSquare<Us>(w, sq) && hasSquare(w.pawnAttacks[Us], sq))
            s += reachesTarget<Us>(w, a) ? makeScore(7, 13) : makeScore(4, 9);
        addTerm<Us>(w.score, s);
    }
}

// Pawns on the colour of each Us bishop, own ones at full weight and enemy
// ones at half, from the pawn entry: by square colour, so the probe of the
// entry can wait until every piece loop has run.
template <int Us, bool HardwarePop>
void bishopPawnColours(EvalWork& w) {
    const PawnEntry* e = w.pawns;
    const int ownLight = Us == White ? e->whiteLight : e->blackLight;
    const int ownDark = Us == White ? e->whiteDark : e->blackDark;
    const int enemyLight = Us == White ? e->blackLight : e->whiteLight;
    const int enemyDark = Us == White ? e->blackDark : e->whiteDark;
    const int n = popCount<HardwarePop>(bishops<Us>(w) & LightSquares) * (ownLight + enemyLight / 2) +
                  popCount<HardwarePop>(bishops<Us>(w) & ~LightSquares) * (ownDark + enemyDark / 2);
    addTerm<Us>(w.score, -makeScore(n, n));
}

// King danger of Us's attack on the enemy king (middlegame half only).
template <int Us, bool HardwarePop>
void kingAttack(EvalWork& w) {
    constexpr int Them = Us ^ 1;
    int32_t acc = w.kingAttack[Us];
    int count = acc & 0xFFFF;
    int weight = acc >> 16;
    bool queen = pieces<Us>(w, WhiteQueen) != 0;
    if (count >= 2 && queen)
        weight += 32 * popCount<HardwarePop>(w.attacks[Us] & w.kingZone[Them] & ~w.attacks[Them]);
    int danger = ((KingAttackScale[count < 15 ? count : 15] * weight) >> 3) +
                 (Us == White ? w.pawns->blackShelter : w.pawns->whiteShelter);
    if (!queen)
        danger = danger *
                 popCount<HardwarePop>(minors<Us>(w) | pieces<Us>(w, WhiteRook)) / 8;
    addTerm<Us>(w.score, danger);
}

template <int Us, bool HardwarePop>
void passedPawns(EvalWork& w) {
    constexpr int Them = Us ^ 1;
    Bitboard ourPawns = pieces<Us>(w, WhitePawn);
    Bitboard theirPawns = pieces<Them>(w, WhitePawn);
    Bitboard ourPieces = w.pieces[WhitePieces + Us];
    Bitboard theirPieces = w.pieces[WhitePieces + Them];
    bool ourMinorsOrQueen = (minors<Us>(w) | pieces<Us>(w, WhiteQueen)) != 0;
    bool ourMinorsOrRook = (minors<Us>(w) | pieces<Us>(w, WhiteRook)) != 0;
    int files = Us == White ? w.pawns->whitePassedFiles : w.pawns->blackPassedFiles;
    while (files) {
        int f = __builtin_ctz(files);
        files &= files - 1;
        Bitboard onFile = ourPawns & fileMask[f];
        if (!onFile) continue;  // only a corrupted entry could say so
        int p = furthestSquare<Us>(onFile);
        w.passedPawns |= squareBit(p);
        int r = relativeRank<Us>(p);
        if (r < 3) continue;

        // The first man behind the pawn on its file, found without a slider
        // lookup; the pawn's own square when there is none (neither side's rook).
        Bitboard occupiedBehind = frontSpan[Them][p] & w.occupied;
        int behind = occupiedBehind ? nearestSquare<Them>(occupiedBehind) : p;
        bool ownBehind = hasSquare(heavies<Us>(w), behind);
        bool enemyBehind = hasSquare(heavies<Them>(w), behind);
        int connected = 0;
        for (Bitboard n = kingAttacks[p] & ~fileMask[f] & ourPawns; n;) {
            int x = popLowest(n);
            if (!(theirPawns & (frontSpan[Us][x] | adjacentFilesAhead[Us][x]) & ranksAhead<Us>(rankOf(x))))
                ++connected;
        }
        Bitboard ahead = frontSpan[Us][p];
        PackedScore s = 0;
        if (!ourMinorsOrQueen) {
            if (r == 6 && (ahead & pieces<Us>(w, WhiteRook))) s -= makeScore(100, 100);
            if ((ahead & pieces<Them>(w, WhiteKing)) && (fileMask[f] & pieces<Them>(w, WhiteRook)))
                s -= makeScore(0, 1 << (r - 1));
        }
        if (!enemyBehind || connected > 0) {
            if (!hasSquare(w.occupied, forwardSquare<Us>(p))) s += PassedFreeSquare[r];
            if (!(ahead & ourPieces)) s += PassedNoOwnBlocker[r];
            if (!(ahead & theirPieces)) {
                s += PassedNoEnemyBlocker[r];
                if (!(ahead & w.attacks[Them] & ~w.attacks[Us]) || ownBehind || connected >= 2)
                    s += PassedSafePath[r];
            }
        }
        if (!ourMinorsOrRook) {
            if (r == 6 && (ahead & pieces<Us>(w, WhiteQueen))) s -= makeScore(10, 10);
            if (pieces<Us>(w, WhiteQueen) && !(minors<Them>(w) | pieces<Them>(w, WhiteRook))) s += PassedQueenRace[r];
        }
        addTerm<Us>(w.score, s);
    }
}

// By the number of a side's pieces left hanging, looked up: the count goes
// from 0 to 1 or more from one node to the next, which a jump predicts badly.
// Sized for any count the board can hold.
constexpr struct HangingTable {
    PackedScore penalty[65];
    constexpr HangingTable() : penalty{} {
        penalty[1] = -makeScore(5, 5);
        for (int m = 2; m <= 64; ++m) penalty[m] = -(makeScore(25, 35) + makeScore(5, 5) * (m - 2));
    }
    constexpr PackedScore operator[](int m) const { return penalty[m]; }
} HangingPenalty;

// Pieces left hanging, and heavy pieces on the enemy king's file.
template <int Us, bool HardwarePop>
void threatsAndKingFile(EvalWork& w) {
    constexpr int Them = Us ^ 1;
    Bitboard ourPieces = w.pieces[WhitePieces + Us];
    w.threatened |= ourPieces & w.attacks[Them] & ~w.attacks[Us];
    addTerm<Us>(w.score, HangingPenalty[popCount<HardwarePop>(ourPieces & w.threatened)]);

    Bitboard kingFile = fileMask[fileOf(w.kingSq[Them])];
    if (kingFile & heavies<Us>(w))
        addTerm<Us>(w.score, (kingFile & (w.pieces[WhitePawn] | w.pieces[BlackPawn])) ? makeScore(0, 5)
                                                                                                   : makeScore(5, 5));
}

}  // namespace eval_terms
