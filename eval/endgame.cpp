// The endgame dispatch of the stronger side: known drawish endings lower the
// scale factor. Written once for White as the stronger side on a view of the
// board; Black's form reads the board rotated by 180 degrees with colours exchanged.
#include "eval/endgame.h"

#include <algorithm>

#include "board/position.h"
#include "eval/endgame_geometry.h"

namespace {

// Squares count from a1 = 0 along the ranks, so a square is file + 8 * rank with both from 0: a7
// is 0 + 8 * 6 = 48. All corner squares here are in the stronger side's view, where its pawns move
// up.
constexpr int A7 = 48, B7 = 49, C7 = 50, F7 = 53, G7 = 54, H7 = 55;
constexpr int A8 = 56, B8 = 57, C8 = 58, F8 = 61, G8 = 62, H8 = 63;

// The position seen from the stronger side, which plays "White" and moves up.
struct View {
    Bitboard pieces[16];
    Bitboard attacks[2];
    Bitboard pawnAttacks[2];
    Bitboard passedPawns;
    Bitboard occupied;
    int side;  // 0 = the stronger side to move
    int whiteKing, blackKing;
    const PositionState* state;
    bool rotated;

    // The record keeps its attack sets by real board square, so the rotated view looks up 63 - s
    // and turns the result round: asking for a1 (0) reads h8 (63). Indexing the record directly
    // with a view square would be wrong for Black.
    Bitboard sliderAttacks(int s) const {
        return rotated ? rotate180(state->sliderAttacks[63 - s]) : state->sliderAttacks[s];
    }
    Bitboard pawns(int c) const { return pieces[WhitePawn + c]; }
    Bitboard knights(int c) const { return pieces[WhiteKnight + c]; }
    // Each side's bishops are kept on two boards by square colour. Turning the board by 180
    // degrees leaves a square's colour as it was, so light stays light in both views.
    Bitboard bishops(int c) const { return pieces[WhiteLightBishop + c] | pieces[WhiteDarkBishop + c]; }
    Bitboard rooks(int c) const { return pieces[WhiteRook + c]; }
    Bitboard queens(int c) const { return pieces[WhiteQueen + c]; }
    // Black's men other than its king and rooks.
    Bitboard blackOthers() const { return pieces[BlackPieces] & ~pieces[BlackKing] & ~pieces[BlackRook]; }
};

template <int Strong>
View makeView(Bitboard occupied) {
    // Boards, attack sets and side to move must all be turned together, since the rules below
    // combine them freely. Index c ^ 1 swaps the two colours of a piece kind, which relies on
    // their boards being neighbours in the array.
    View v;
    const PositionState* st = currentState;
    v.state = st;
    v.rotated = Strong == Black;
    for (int c = 0; c < 16; ++c)
        v.pieces[c] = Strong == White ? board.bitboards[c] : rotate180(board.bitboards[c ^ 1]);
    for (int c = 0; c < 2; ++c) {
        v.attacks[c] = Strong == White ? st->attacks[c] : rotate180(st->attacks[c ^ 1]);
        v.pawnAttacks[c] = Strong == White ? st->pawnAttacks[c] : rotate180(st->pawnAttacks[c ^ 1]);
    }
    v.passedPawns = Strong == White ? st->passedPawns : rotate180(st->passedPawns);
    v.occupied = Strong == White ? occupied : rotate180(occupied);
    // Gives 0 when the stronger side is to move, whichever colour it is: with Black stronger and
    // to move, 1 ^ 1 = 0.
    v.side = st->side ^ Strong;
    v.whiteKing = lowestSquare(v.pieces[WhiteKing]);
    v.blackKing = lowestSquare(v.pieces[BlackKing]);
    return v;
}

inline bool has(Bitboard b, int s) { return (b >> s) & 1; }
// The set must not be empty, because counting the leading zeros of 0 is undefined.
inline int highestSquare(Bitboard b) { return 63 - __builtin_clzll(b); }
inline Bitboard squareColourBits(int s) { return isLightSquare(s) ? LightSquareBits : DarkSquareBits; }

// The set is passed by value, so popping its squares leaves the caller's copy intact.
Bitboard sliderUnion(const View& v, Bitboard sliders) {
    Bitboard a = 0;
    while (sliders) a |= v.sliderAttacks(popLowest(sliders));
    return a;
}

// The squares between a and b on their common line include one on file d or e
// (none when the two share no line).
bool centreFileBetween(int a, int b) { return (betweenBits(a, b) & (fileBits(3) | fileBits(4))) != 0; }

// Every White pawn stands on the Black king's file below it or on a
// neighbouring file at or below its rank: the king holds the pawns in front of it.
bool pawnsHeldByKing(const View& v) {
    // Example: with the king on g7, pawns on g5, f7 or h4 are held, while one on e4 or g8 is not.
    // A single pawn outside the set is enough to fail.
    const int k = v.blackKing;
    const Bitboard held = (fileBits(fileOf(k)) & ranksBelowBits(rankOf(k))) |
                          (adjacentFileBits(fileOf(k)) & (ranksBelowBits(rankOf(k)) | rankBits(rankOf(k))));
    return (v.pawns(White) & ~held) == 0;
}

// Like the other rules here, returns a ceiling that the dispatch applies with min: 0 is a dead
// draw, and 15 leaves a scale of 15 or less as it was.
int kbpKb(const View& v) {
    const int p = lowestSquare(v.pawns(White));
    const Bitboard otherColour = v.pieces[WhiteLightBishop] ? DarkSquareBits : LightSquareBits;
    const int k = v.blackKing;
    // With no Black bishop on the other colour, only a king in front of the pawn holds, and only
    // on a square White's bishop can never attack.
    if (!(v.bishops(Black) & otherColour))
        return has(aheadOnFile(p) & otherColour, k) ? 0 : 15;
    // From here the bishops are on opposite colours. A pawn no further than the fifth rank is a
    // draw at once, and on the sixth a king in front of it is enough.
    if (rankOf(p) <= 4) return 0;
    if (has(aheadOnFile(p), k) && rankOf(p) <= 5) return 0;
    // Otherwise a Black bishop on the first five ranks must hit the pawn's path. With the pawn on
    // e6, a bishop on b4 that sees e7 draws, since it can stop the pawn or give itself up for it.
    for (Bitboard b = v.bishops(Black) & ranksBelowBits(5); b;)
        if (v.sliderAttacks(popLowest(b)) & aheadOnFile(p)) return 0;
    // Black to move can simply take the pawn, which leaves White a bare bishop.
    if (v.side == Black && has(sliderUnion(v, v.bishops(Black)), p)) return 0;
    return 15;
}

int kbpKn(const View& v) {
    const int p = lowestSquare(v.pawns(White));
    const Bitboard otherColour = v.pieces[WhiteLightBishop] ? DarkSquareBits : LightSquareBits;
    if (has(aheadOnFile(p) & otherColour, v.blackKing)) return 0;
    // With the move, Black gives the knight for the last pawn and White cannot win with the bishop
    // alone.
    if (v.side == Black && (knightSteps[p] & v.knights(Black))) return 0;
    return 15;
}

int kbppKb(const View& v) {
    const Bitboard otherColour = v.pieces[WhiteLightBishop] ? DarkSquareBits : LightSquareBits;
    if (!(v.bishops(Black) & otherColour)) return 15;
    const int bishop = lowestSquare(v.bishops(Black));
    const int low = lowestSquare(v.pawns(White)), high = highestSquare(v.pawns(White));
    const int k = v.blackKing;
    // Doubled pawns count as one: the front pawn decides, with a limit one rank lower than for a
    // single pawn, the fourth instead of the fifth.
    if (fileOf(low) == fileOf(high)) {
        if (rankOf(high) <= 3) return 0;
        if (has(aheadOnFile(high), k) && rankOf(high) <= 5) return 0;
        return 15;
    }
    if (std::abs(fileOf(low) - fileOf(high)) != 1) return 15;
    // Black must hold both squares where the pawns could advance. With pawns on d4 and e5 these
    // are e6 (front) and d5 (beside). They always share a colour, so one bishop can guard both.
    const int front = high + 8;
    const int beside = makeSquare(fileOf(low), rankOf(high));
    const Bitboard bishopAttacks = v.sliderAttacks(bishop);
    // The king must also stand on its own bishop's colour, where White's bishop cannot check it
    // away, and be on or next to both squares.
    const bool holds = has(squareColourBits(bishop), k) && (k == front || has(kingSteps[front], k)) &&
                       has(bishopAttacks, front) && (k == beside || has(kingSteps[beside], k)) &&
                       has(bishopAttacks, beside);
    return holds ? 0 : 15;
}

int kqKp(const View& v) {
    const int pawn = lowestSquare(v.pawns(Black));
    const bool nearPromotion = pawn == 8 || pawn == 10 || pawn == 13 || pawn == 15;  // a2, c2, f2, h2
    if (!nearPromotion || !has(kingSteps[pawn], v.blackKing)) return 15;
    // The pawn moves down in this view, so the squares behind it in White's sense are its way to
    // promotion: for c2 that is c1. A queen or king already there stops it, and the win stands.
    if ((v.queens(White) | v.pieces[WhiteKing]) & behindOnFile(pawn)) return 15;
    return fileOf(pawn) == 0 || fileOf(pawn) == 7 ? 1 : 2;
}

int krKp(const View& v) {
    // Black's pawns move down, so the lowest square is the most advanced one. A White king on the
    // file below it blocks it, and the scale is kept.
    const int front = lowestSquare(v.pawns(Black));
    if (has(behindOnFile(front), v.whiteKing)) return 15;
    if (kingSteps[v.blackKing] & v.pawns(Black) & rankBits(1)) return 0;
    return 15;
}

int krpKr(const View& v) {
    const int p = lowestSquare(v.pawns(White));
    // r is the pawn's rank counted from 1, but rankOf and rankBits count from 0. So r == 6 and
    // rankBits(5) both mean the sixth rank.
    const int r = rankOf(p) + 1;  // 1..8
    const int wk = v.whiteKing, bk = v.blackKing;
    int base = 0;
    // Further Black men rule the drawn patterns out when one stands behind the pawn, or on a
    // neighbouring file level with it or lower. Elsewhere they only raise the result of a pattern
    // from 0 to 4.
    if (v.blackOthers()) {
        const Bitboard nearPawn =
            behindOnFile(p) | (adjacentFileBits(fileOf(p)) & (ranksBelowBits(rankOf(p)) | rankBits(rankOf(p))));
        if (v.blackOthers() & nearPawn) return 15;
        base = 4;
    }
    const Bitboard blackRooks = v.rooks(Black), whiteRooks = v.rooks(White);
    const Bitboard diagonalFront = whitePawnSteps[p];
    // These are the squares diagonally ahead of the pawn that Black's king does not cover, where a
    // White rook or king could still help the pawn on.
    const Bitboard unguarded = diagonalFront & ~kingSteps[bk];
    const bool whiteInCheck = has(v.attacks[Black], wk);
    const bool kingFar = kingDistance(wk, p) >= 2;
    if (has(aheadOnFile(p), bk)) {
        if (r <= 4) return base;
        // The third-rank defence: the rook on the sixth rank keeps White's king from advancing
        // past the pawn while Black's king waits on the last two ranks.
        if (r == 5 && rankOf(wk) <= 4 && (blackRooks & rankBits(5)) && rankOf(bk) >= 6 &&
            (v.side == Black || !(sliderUnion(v, whiteRooks) & unguarded)))
            return base;
        // Once the pawn has reached the sixth rank the rook must check from far behind. That needs
        // Black to move, White in check already, or a White king that is not next to its pawn.
        if (r >= 6 && (blackRooks & (rankBits(0) | rankBits(1))) && (v.side == Black || whiteInCheck || kingFar))
            return base;
        const int f = fileOf(bk);
        if ((f == 1 || f == 2 || f == 6 || f == 7) && !(whiteRooks & rankBits(7)))
            for (Bitboard b = blackRooks & rankBits(7); b;)
                if (centreFileBetween(bk, popLowest(b))) return base;
        return 15;
    }
    // The king is not in front of the pawn but still touches its promotion square, so the same
    // defences count under tighter conditions.
    if (has(kingSteps[makeSquare(fileOf(p), 7)], bk)) {
        if (r <= 5 && rankOf(wk) <= 4 && (blackRooks & rankBits(5))) return base;
        if (r == 6 && (blackRooks & (rankBits(0) | rankBits(1))) && v.side == Black) return base;
        if (!(kingSteps[wk] & unguarded) && (whiteInCheck || kingFar)) return base;
    }
    const bool rookPawn = fileOf(p) == 0 || fileOf(p) == 7;
    // White's rook is shut in before its own rook pawn. With the pawn on a7, the rook on a8 and
    // Black's king on g7, the squares between king and pawn include d7 and e7, so the king is far
    // enough away to be out of the pawn's reach.
    if ((whiteRooks & aheadOnFile(p)) && (blackRooks & behindOnFile(p)) && rookPawn &&
        (bk == A7 || bk == B7 || bk == G7 || bk == H7) && centreFileBetween(bk, p))
        return base;
    return 15;
}

int krppKr(const View& v) {
    const int low = lowestSquare(v.pawns(White)), high = highestSquare(v.pawns(White));
    const int bk = v.blackKing;
    // Any other Black man level with the rear pawn or above it takes the position out of these
    // patterns.
    if (v.blackOthers() & (rankBits(rankOf(low)) | ranksAboveBits(rankOf(low)))) return 15;
    if (fileOf(low) == fileOf(high)) return has(aheadOnFile(high), bk) ? 8 : 15;
    const bool neighbours = std::abs(fileOf(low) - fileOf(high)) == 1;
    const bool rookPawn = fileOf(low) == 0 || fileOf(low) == 7 || fileOf(high) == 0 || fileOf(high) == 7;
    const int front = rankOf(low) > rankOf(high) ? low : high;
    const int back = front == low ? high : low;
    // Example: pawns on g5 and h6, Black's king on g6 or h7, and a Black rook on the sixth or
    // seventh rank give 5.
    if (neighbours && rookPawn && rankOf(front) == 5 && rankOf(back) == 4 && (bk == low + 8 || bk == high + 8) &&
        (v.rooks(Black) & (rankBits(5) | rankBits(6))))
        return 5;
    return 15;
}

int krppKrp(const View& v) {
    // One passed White pawn is enough to keep the winning chances, so the king test counts only
    // without any.
    if (v.passedPawns & v.pawns(White)) return 15;
    return pawnsHeldByKing(v) ? 1 : 15;
}

int krpppKrpp(const View& v) {
    if (v.passedPawns & v.pawns(White)) return 15;
    const Bitboard pawns = v.pawns(Black);
    // At least one of Black's outermost pawns, by square number, must touch another: h6 and g7
    // qualify, f7 and h7 do not. The caller guarantees two or more pawns, so neither lookup meets
    // an empty set.
    if (!(kingSteps[lowestSquare(pawns)] & pawns) && !(kingSteps[highestSquare(pawns)] & pawns)) return 15;
    return pawnsHeldByKing(v) ? 2 : 15;
}

// Black, with only king and pawns, has no legal move.
bool blackStalemated(const View& v, Bitboard blackKingZone) {
    const Bitboard blackPawns = v.pawns(Black);
    if (v.pieces[BlackPieces] & ~blackPawns & ~v.pieces[BlackKing]) return false;
    if (v.side != Black || has(v.attacks[White], v.blackKing)) return false;
    if (blackKingZone & ~v.attacks[White]) return false;
    if (v.pawnAttacks[Black] & v.pieces[WhitePieces]) return false;
    // Only the test against 0, meaning no such square, is made, so the square need not be turned
    // into the view.
    if (v.state->epSquare != 0) return false;  // an en-passant capture is a move
    // One step down is all that needs testing, because a double step also requires the first
    // square to be free.
    return ((blackPawns >> 8) & ~v.occupied) == 0;
}

}  // namespace

template <int Strong>
int probeKpk() {
    // The lookup knows only a pawn moving up, so Black's squares are turned first: a pawn on e4
    // (28) becomes d5 (35). The stronger side must have exactly one pawn, as the dispatch checks
    // before calling.
    constexpr int Weak = Strong ^ 1;
    int pawn = lowestSquare(board.bitboards[WhitePawn + Strong]);
    int strongKing = kingSquare(Strong), weakKing = kingSquare(Weak);
    if (Strong == Black) {
        pawn = 63 - pawn;
        strongKing = 63 - strongKing;
        weakKing = 63 - weakKing;
    }
    if (kpkWin(currentState->side ^ Strong, pawn, strongKing, weakKing)) return 15;
    // The lookup sees only the kings and the pawn. If the weaker side has other men, its draw is
    // not certain, and 1 is returned instead of 0.
    return (board.bitboards[Weak] & ~board.bitboards[WhiteKing + Weak]) ? 1 : 0;
}

template <int Strong, bool Hardware>
void endgameDispatch(PackedScore, int& scale, Bitboard occupied, Bitboard whiteKingZone, Bitboard blackKingZone,
                     const MaterialEntry& entry) {
    // The scale is only ever lowered, so several rules may apply and the lowest one wins. The
    // evaluation in the current record is also changed in place, so it must be set before the call
    // and read again after it.
    const View v = makeView<Strong>(occupied);
    const int sign = Strong == White ? 1 : -1;
    const Bitboard weakKingZone = Strong == White ? blackKingZone : rotate180(whiteKingZone);
    const uint8_t loneBishop = Strong == White ? WhiteLoneBishop : BlackLoneBishop;
    const Bitboard wp = v.pawns(White), bp = v.pawns(Black);
    const int bk = v.blackKing;
    const bool blackBare = (v.pieces[BlackPieces] & ~v.pieces[BlackKing]) == 0;

    if (entry.flags & loneBishop) {
        // Also true when White has no pawns at all; then noH and noA both hold and either corner
        // can match.
        if (!(wp & ~(fileBits(0) | fileBits(7)))) {
            const bool noH = !(wp & fileBits(7)), noA = !(wp & fileBits(0));
            // The bishop cannot drive the king from the corner the rook pawn promotes on.
            if ((noH && !v.pieces[WhiteLightBishop] && (bk == A7 || bk == B7 || bk == A8 || bk == B8)) ||
                (noA && !v.pieces[WhiteDarkBishop] && (bk == G7 || bk == H7 || bk == G8 || bk == H8))) {
                // Halving pulls the evaluation towards 0 for either sign.
                currentState->evaluation = static_cast<int16_t>(currentState->evaluation / 2);
                scale = std::min(scale, 1);
                if (!wp) {
                    scale = 0;
                } else {
                    const int low = lowestSquare(wp);
                    const Bitboard helpers =
                        adjacentFileBits(fileOf(low)) & (rankBits(rankOf(low)) | ranksAboveBits(rankOf(low)));
                    // A Black pawn on the neighbouring file, level or ahead, could be captured and
                    // let the rook pawn change files, so the scale stays at 1. With one pawn each
                    // it is 0 regardless.
                    if (!(bp & helpers) || (popCount<Hardware>(wp) == 1 && popCount<Hardware>(bp) == 1))
                        scale = 0;
                }
            }
            // Finds a White pawn on the sixth rank blocked by a Black pawn on the seventh: a7 (48)
            // shifted down by 8 meets a6 (40). Here the bishop's colour does not matter, and the
            // king may also stand on the c or f file.
            if ((wp & rankBits(5)) & (bp >> 8)) {
                if (noH && (bk == A7 || bk == B7 || bk == C7 || bk == A8 || bk == B8 || bk == C8))
                    scale = std::min(scale, 1);
                if (noA && (bk == F7 || bk == G7 || bk == H7 || bk == F8 || bk == G8 || bk == H8))
                    scale = std::min(scale, 1);
            }
        }
        if (!v.bishops(White) && popCount<Hardware>(wp) == 1) {
            const int result = probeKpk<Strong>();
            scale = std::min(scale, result);
            // A won pawn ending against a bare king gets 500 on top, with the sign of the stronger
            // side, so the search prefers to enter it.
            if (blackBare && result == 15) currentState->evaluation = static_cast<int16_t>(currentState->evaluation + sign * 500);
        }
    }

    const int pawnCount = popCount<Hardware>(wp);
    if (!v.queens(White) && !v.rooks(White)) {
        if (popCount<Hardware>(v.bishops(White)) == 1 && !v.knights(White) && wp) {
            if (pawnCount == 1) {
                if (v.bishops(Black))
                    scale = std::min(scale, kbpKb(v));
                else if (v.knights(Black))
                    scale = std::min(scale, kbpKn(v));
            } else if (pawnCount == 2 && v.bishops(Black)) {
                scale = std::min(scale, kbppKb(v));
            }
        }
    } else if (!v.knights(White) && !v.bishops(White)) {
        // Without pawns or rooks this must be queens alone. The rule needs Black to have exactly
        // one pawn and no pieces.
        if (!wp && !v.rooks(White)) {
            if (v.queens(White) && (v.pieces[BlackPieces] & ~bp & ~v.pieces[BlackKing]) == 0 &&
                popCount<Hardware>(bp) == 1)
                scale = std::min(scale, kqKp(v));
        } else if (!v.queens(White) && popCount<Hardware>(v.rooks(White)) == 1 && pawnCount <= 3) {
            if (!wp) {
                if (bp) scale = std::min(scale, krKp(v));
            } else if (v.rooks(Black)) {
                if (pawnCount == 1) {
                    scale = std::min(scale, krpKr(v));
                } else if (pawnCount == 2) {
                    scale = std::min(scale, krppKr(v));
                    // Both rules are tried when Black has pawns, and the lower result stands.
                    if (bp) scale = std::min(scale, krppKrp(v));
                } else if (popCount<Hardware>(bp) >= 2) {
                    scale = std::min(scale, krpppKrpp(v));
                }
            }
        }
    }

    // Stalemate is a draw whatever the material, so this test stands outside the branches above.
    if (blackStalemated(v, weakKingZone)) scale = 0;
}

// The template bodies are visible only in this source file, so each form used elsewhere must be
// instantiated here or the program will not link.
template int probeKpk<White>();
template int probeKpk<Black>();
template void endgameDispatch<White, false>(PackedScore, int&, Bitboard, Bitboard, Bitboard, const MaterialEntry&);
template void endgameDispatch<White, true>(PackedScore, int&, Bitboard, Bitboard, Bitboard, const MaterialEntry&);
template void endgameDispatch<Black, false>(PackedScore, int&, Bitboard, Bitboard, Bitboard, const MaterialEntry&);
template void endgameDispatch<Black, true>(PackedScore, int&, Bitboard, Bitboard, Bitboard, const MaterialEntry&);
