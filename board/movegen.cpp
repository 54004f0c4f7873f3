// The five pseudo-legal move generators. Each word carries its ordering score
// in the high half; the attack sets come from the record, not recomputed.
#include "board/movegen.h"

#include <initializer_list>

#include "board/castling.h"
#include "board/move_picker.h"
#include "board/side_constants.h"
#include "board/tables.h"
#include "eval/evaluate.h"

namespace {

// Builds pseudo-legal move lists for side Us from the global board and the attack sets, king
// blockers, castling rights and en-passant square of the current record, which must be up to date.
// Each generator writes words at the pointer it is given, ends them with a zero word and returns
// the address of that zero, so a caller knows the length. Callers steer the work through targets
// and gainThreshold in the record. King steps avoid attacked squares, but pins are not tested
// here.
constexpr int32_t QueenPromotionScore = 33 << 24;
// Bit 30 is the highest one that keeps a word positive in the signed comparison, and it lies above
// QueenPromotionScore, which is 0x21000000.
constexpr int32_t DiscoveredCheckScore = 0x40000000;
// Words compare whole, move included: only a negative score puts the
// underpromotions behind every quiet move and evasion, whatever their codes.
constexpr int32_t UnderpromotionScore = -(1 << 16);

inline Bitboard bishopsOf(int colour) {
    return board.bitboards[WhiteLightBishop + colour] | board.bitboards[WhiteDarkBishop + colour];
}
inline Bitboard slidersOf(int colour) {
    return bishopsOf(colour) | board.bitboards[WhiteRook + colour] | board.bitboards[WhiteQueen + colour];
}

// Quiet moves and gain quiets differ only in the filter and the score.
template <bool Gain>
inline MoveWord* emitQuiet(MoveWord* list, int piece, Move move) {
    if constexpr (Gain) {
        // The low 12 bits of a move are its two squares. Adding 16384 keeps the order of negative
        // gains and a non-negative score: a gain of -20 becomes 16364 and one of 35 becomes 16419.
        int gain = gainTable[piece][move & 0xFFF];
        if (gain >= currentState->gainThreshold)
            *list++ = (static_cast<uint32_t>(gain + 16384) << 16) | move;
    } else {
        *list++ = (static_cast<uint32_t>(historyRatio(historyTable[piece][moveTo(move)])) << 16) | move;
    }
    return list;
}

// The promotion pieces other than the queen for one promotion move: the knight
// only when it gives no check (a checking one is a capture-generator move)
// unless allKnights; bishops by the colour of the promotion square.
template <int Us>
inline MoveWord* emitUnderpromotions(MoveWord* list, int from, int to, bool allKnights) {
    using S = SideConstants<Us>;
    if (allKnights || !(knightAttacks[kingSquare(S::Them)] & squareBit(to)))
        *list++ = scoreWord(UnderpromotionScore, makeMoveCode(from, to, PromoteKnight));
    *list++ = scoreWord(UnderpromotionScore, makeMoveCode(from, to, PromoteRook));
    *list++ = scoreWord(UnderpromotionScore,
                        makeMoveCode(from, to, isLightSquare(to) ? PromoteLightBishop : PromoteDarkBishop));
    return list;
}

// Underpromotions by push and by capture of any enemy piece but the king, for
// the pawns that can reach a square of allowed; pushes first, then captures
// towards the h-file and towards the a-file, each in ascending order. They come
// last in every list and score below every other word.
template <int Us>
MoveWord* underpromotions(MoveWord* list, Bitboard allowed, bool allKnights) {
    using S = SideConstants<Us>;
    constexpr int Them = S::Them;
    const Bitboard seventh = board.bitboards[S::Pawn] & S::SeventhRank;
    if (!seventh) return list;
    Bitboard pushes = S::pushed(seventh) & ~occupancy() & allowed;
    while (pushes) {
        int to = popLowest(pushes);
        list = emitUnderpromotions<Us>(list, to - S::Forward, to, allKnights);
    }
    const Bitboard victims = board.bitboards[Them] & ~board.bitboards[S::EnemyKing] & allowed;
    for (int side = 0; side < 2; ++side) {
        int step = side == 0 ? S::CaptureH : S::CaptureA;
        Bitboard to = (side == 0 ? S::capturedH(seventh) : S::capturedA(seventh)) & victims;
        while (to) {
            int t = popLowest(to);
            list = emitUnderpromotions<Us>(list, t - step, t, allKnights);
        }
    }
    return list;
}

// Emits castling, pawn, knight, slider and king moves, then underpromotions. This order is what
// the search sees when PickInListOrder is set, since the picker then ignores the scores.
template <int Us, bool Gain>
MoveWord* quietMoves(MoveWord* list) {
    using S = SideConstants<Us>;
    constexpr int Them = S::Them;
    const PositionState* st = currentState;
    const Bitboard occ = occupancy();
    const Bitboard empty = ~occ;
    const Bitboard enemyAttacks = st->attacks[Them];

    for (const bool queenSide : {false, true}) {
        const int index = castleIndex(Us, queenSide);
        const CastlePath& path = castlePaths[index];
        if ((st->castleRights & (1 << index)) && castlingPathClear<Us>(path, occ, enemyAttacks))
            list = emitQuiet<Gain>(list, S::King, makeMoveCode(path.kingFrom, path.kingTo, MoveCastle));
    }

    // Steps to the last rank are promotions: generateCaptures emits the queen and the checking
    // knight, underpromotions the remaining pieces.
    Bitboard singles = S::pushed(board.bitboards[S::Pawn]) & empty & ~S::LastRank;
    while (singles) {
        int to = popLowest(singles);
        int from = to - S::Forward;
        // A single step that lands on the side's third rank started from the home rank, and its
        // square is known to be empty, so one more empty square allows the double step. A white
        // pawn on e2 reaches e3 and, with e4 empty, gets e2e4 first, then e2e3.
        if ((squareBit(to) & S::ThirdRank) && board.squares[to + S::Forward] == 0)
            list = emitQuiet<Gain>(list, S::Pawn, makeMoveCode(from, to + S::Forward));
        list = emitQuiet<Gain>(list, S::Pawn, makeMoveCode(from, to));
    }

    Bitboard knights = board.bitboards[S::Knight];
    while (knights) {
        int from = popLowest(knights);
        Bitboard to = knightAttacks[from] & empty;
        while (to) list = emitQuiet<Gain>(list, S::Knight, makeMoveCode(from, popLowest(to)));
    }

    Bitboard sliders = slidersOf(Us);
    while (sliders) {
        int from = popLowest(sliders);
        int piece = board.squares[from];
        // The stored attack set of a slider also covers occupied squares it runs into; masking
        // with empty leaves the quiet moves.
        Bitboard to = st->sliderAttacks[from] & empty;
        while (to) list = emitQuiet<Gain>(list, piece, makeMoveCode(from, popLowest(to)));
    }

    int king = kingSquare(Us);
    Bitboard to = kingAttacks[king] & empty & ~enemyAttacks;
    while (to) list = emitQuiet<Gain>(list, S::King, makeMoveCode(king, popLowest(to)));

    // Gains are positional: an underpromotion has none to offer.
    if constexpr (!Gain) list = underpromotions<Us>(list, ~Bitboard(0), false);

    *list = 0;
    return list;
}

}  // namespace

// Emits en passant, promotions to a queen or a checking knight, and the other captures. The caller
// sets targets first; it limits ordinary captures and capturing promotions, while en passant and
// promotions by a push are emitted whatever it holds.
template <int Us>
MoveWord* generateCaptures(MoveWord* list) {
    using S = SideConstants<Us>;
    constexpr int Them = S::Them;
    const PositionState* st = currentState;
    const Bitboard occ = occupancy();
    const Bitboard pawns = board.bitboards[S::Pawn];
    // A knight promotion landing on one of these squares gives check and is emitted here.
    // quietMoves calls underpromotions with allKnights false, which leaves the same squares out,
    // so the two lists do not share a knight promotion.
    const Bitboard knightChecks = knightAttacks[kingSquare(Them)];
    // Only enemy pieces can be captured, whatever else a caller put in targets.
    const Bitboard victims = st->targets & board.bitboards[Them];

    if (st->epSquare) {
        // Pawn attacks are mirrored: the squares an enemy pawn on epSquare would attack are those
        // from which an own pawn attacks it. With epSquare d6 and White to move, a black pawn on
        // d6 would hit c5 and e5, so white pawns there can capture.
        Bitboard from = pawnAttackTable[Them][st->epSquare] & pawns;
        while (from)
            *list++ = scoreWord(captureScore[S::Pawn][S::EnemyPawn],
                                makeMoveCode(popLowest(from), st->epSquare, MoveEnPassant));
    }

    Bitboard promotions = S::pushed(pawns & S::SeventhRank) & ~occ;
    while (promotions) {
        int to = popLowest(promotions);
        int from = to - S::Forward;
        *list++ = scoreWord(QueenPromotionScore, makeMoveCode(from, to, PromoteQueen));
        if (knightChecks & squareBit(to)) *list++ = makeMoveCode(from, to, PromoteKnight);
    }

    const Bitboard seventh = pawns & S::SeventhRank;
    for (int side = 0; side < 2; ++side) {
        int step = side == 0 ? S::CaptureH : S::CaptureA;
        Bitboard to = (side == 0 ? S::capturedH(seventh) : S::capturedA(seventh)) & victims;
        while (to) {
            int t = popLowest(to);
            int victim = board.squares[t];
            *list++ = scoreWord(QueenPromotionScore | captureScore[0][victim], makeMoveCode(t - step, t, PromoteQueen));
            if (knightChecks & squareBit(t))
                *list++ = scoreWord(captureScore[S::Pawn][victim], makeMoveCode(t - step, t, PromoteKnight));
        }
    }

    // When no victim is attacked by Us, no ordinary capture exists and the four loops below are
    // skipped. Pawns on the seventh rank have been handled above and are left out, as their
    // captures are promotions.
    if (victims & st->attacks[Us]) {
        const Bitboard others = pawns & ~S::SeventhRank;
        for (int side = 0; side < 2; ++side) {
            int step = side == 0 ? S::CaptureH : S::CaptureA;
            Bitboard to = (side == 0 ? S::capturedH(others) : S::capturedA(others)) & victims;
            while (to) {
                int t = popLowest(to);
                *list++ = scoreWord(captureScore[S::Pawn][board.squares[t]], makeMoveCode(t - step, t));
            }
        }

        int king = kingSquare(Us);
        // A king may take only a piece that the enemy does not defend.
        Bitboard to = kingAttacks[king] & victims & ~st->attacks[Them];
        while (to) {
            int t = popLowest(to);
            *list++ = scoreWord(captureScore[S::King][board.squares[t]], makeMoveCode(king, t));
        }

        Bitboard knights = board.bitboards[S::Knight];
        while (knights) {
            int from = popLowest(knights);
            Bitboard k = knightAttacks[from] & victims;
            while (k) {
                int t = popLowest(k);
                *list++ = scoreWord(captureScore[S::Knight][board.squares[t]], makeMoveCode(from, t));
            }
        }

        Bitboard sliders = slidersOf(Us);
        while (sliders) {
            int from = popLowest(sliders);
            int piece = board.squares[from];
            Bitboard s = st->sliderAttacks[from] & victims;
            while (s) {
                int t = popLowest(s);
                *list++ = scoreWord(captureScore[piece][board.squares[t]], makeMoveCode(from, t));
            }
        }
    }

    *list = 0;
    return list;
}

template <int Us>
MoveWord* generateQuietMoves(MoveWord* list) {
    return quietMoves<Us, false>(list);
}

// Needs gainThreshold set in the current record: a move whose gain is below it is dropped,
// castling included. Underpromotions are not part of this list.
template <int Us>
MoveWord* generateGainQuiets(MoveWord* list) {
    return quietMoves<Us, true>(list);
}

// Emits discovered checks first, then direct checks by knights, pawns and sliders. Blockers are
// kept out of the direct parts because their moves off the line, direct checks among them, are
// already in the first part; otherwise such a move would appear twice.
template <int Us>
MoveWord* generateChecks(MoveWord* list) {
    using S = SideConstants<Us>;
    constexpr int Them = S::Them;
    const PositionState* st = currentState;
    const Bitboard own = board.bitboards[Us];
    const Bitboard enemy = board.bitboards[Them];
    const Bitboard occ = own | enemy;
    // Captures on targets are left to generateCaptures, so a capture found here takes a piece
    // outside targets.
    const Bitboard allowed = ~(own | st->targets);
    const int k = kingSquare(Them);
    // These pieces shield the enemy king from a slider; only the side to move can open the line by
    // moving one, hence the mask with own.
    const Bitboard blockers = (Us == White ? st->blackKingBlockers : st->whiteKingBlockers) & own;

    // Discovered checks: the piece leaves the line between an own slider and the king.
    Bitboard discovering = blockers;
    while (discovering) {
        int from = popLowest(discovering);
        int piece = board.squares[from];
        Bitboard to;
        if (piece == S::Pawn) {
            int front = from + S::Forward;
            // A pawn about to promote is passed over; generateCaptures has the promotions by a
            // push.
            if (squareBit(front) & S::LastRank) continue;
            to = (pawnAttackTable[Us][from] & enemy) | (squareBit(front) & ~occ);
        } else if (piece == S::Knight) {
            to = knightAttacks[from];
        } else if (piece == S::King) {
            to = kingAttacks[from] & ~st->attacks[Them];
        } else {
            to = st->sliderAttacks[from];
        }
        // A move along the line keeps it closed. With a rook on e1, a pawn on e5 and the enemy
        // king on e8, e5e6 gives no check, while a capture on d6 opens the file.
        to &= allowed & ~line[k][from];
        while (to) {
            int t = popLowest(to);
            *list++ = scoreWord(DiscoveredCheckScore | captureScore[0][board.squares[t]], makeMoveCode(from, t));
        }
    }

    // knightTwoStep narrows the loop to knights that can reach a checking square in one move. For
    // a king on e8 those squares are c7, d6, f6 and g7, so a knight on e4 gets d6 and f6.
    Bitboard knights = board.bitboards[S::Knight] & ~blockers & knightTwoStep[k];
    while (knights) {
        int from = popLowest(knights);
        Bitboard to = knightAttacks[from] & allowed & knightAttacks[k];
        while (to) {
            int t = popLowest(to);
            *list++ = scoreWord(captureScore[S::Knight][board.squares[t]], makeMoveCode(from, t));
        }
    }

    Bitboard pawns = board.bitboards[S::Pawn] & ~blockers & distanceTwo[k] & ~S::SeventhRank;
    while (pawns) {
        int from = popLowest(pawns);
        // pawnAttackTable[Them][k] holds the squares from which an own pawn attacks the king: for
        // a black king on g8 they are f7 and h7, so a white pawn on e6 checks by taking on f7.
        Bitboard to = pawnAttackTable[Us][from] & enemy & allowed & pawnAttackTable[Them][k];
        while (to) {
            int t = popLowest(to);
            *list++ = scoreWord(captureScore[S::Pawn][board.squares[t]], makeMoveCode(from, t));
        }
        int front = from + S::Forward;
        if (board.squares[front] == 0 && (pawnAttackTable[Us][front] & squareBit(k)))
            *list++ = makeMoveCode(from, front);
    }

    const Bitboard queens = board.bitboards[S::Queen];
    // Seen from the king, a bishop's attack set is also the set of squares from which a bishop or
    // queen would check it. A bishop of the other square colour can never reach them, so only one
    // of the two bishop boards is used.
    const Bitboard diagonal = bishopAttacks(k, occ) & allowed;
    Bitboard diagonalMovers =
        (board.bitboards[isLightSquare(k) ? S::LightBishop : S::DarkBishop] | queens) & ~blockers;
    while (diagonalMovers) {
        int from = popLowest(diagonalMovers);
        int piece = board.squares[from];
        Bitboard to = st->sliderAttacks[from] & diagonal;
        while (to) {
            int t = popLowest(to);
            *list++ = scoreWord(captureScore[piece][board.squares[t]], makeMoveCode(from, t));
        }
    }

    // Queens take part in both slider loops without duplicates, since no square lies on both a
    // diagonal and a rank or file of the king.
    const Bitboard orthogonal = rookAttacks(k, occ) & allowed;
    Bitboard orthogonalMovers = (board.bitboards[S::Rook] | queens) & ~blockers;
    while (orthogonalMovers) {
        int from = popLowest(orthogonalMovers);
        int piece = board.squares[from];
        Bitboard to = st->sliderAttacks[from] & orthogonal;
        while (to) {
            int t = popLowest(to);
            *list++ = scoreWord(captureScore[piece][board.squares[t]], makeMoveCode(from, t));
        }
    }

    *list = 0;
    return list;
}

// Finds the checkers, then answers a double check with king moves alone and a single check also by
// capturing or blocking. With every bit of targets set, all kinds of evasion are emitted; with a
// narrower set, plain pawn blocks and underpromotions are dropped, and the other non-promoting
// moves must land on targets or, for en passant, take a pawn there.
template <int Us>
MoveWord* generateEvasions(MoveWord* list) {
    using S = SideConstants<Us>;
    constexpr int Them = S::Them;
    const PositionState* st = currentState;
    const Bitboard own = board.bitboards[Us];
    const Bitboard occ = occupancy();
    const Bitboard targets = st->targets;
    const int k = kingSquare(Us);

    Bitboard checkers = (pawnAttackTable[Us][k] & board.bitboards[S::EnemyPawn]) |
                        (knightAttacks[k] & board.bitboards[S::EnemyKnight]);
    const Bitboard enemyQueens = board.bitboards[S::EnemyQueen];
    // Standing on a line with the king makes a slider only a candidate; the stored attack set then
    // tells whether the way is clear.
    Bitboard sliders = (diagLines[k] & (bishopsOf(Them) | enemyQueens)) |
                       (orthoLines[k] & (board.bitboards[S::EnemyRook] | enemyQueens));
    Bitboard kingTo = kingAttacks[k] & targets & ~own & ~st->attacks[Them];
    while (sliders) {
        int s = popLowest(sliders);
        if (st->sliderAttacks[s] & squareBit(k)) {
            checkers |= squareBit(s);
            // The square behind the king is not yet attacked: the king itself blocks it.
            kingTo &= ~line[k][s];
        }
    }

    // Shared by both kinds of check: after a double check these are the whole list, after a single
    // one they follow the pawn captures of the checker.
    auto emitKingMoves = [&](MoveWord* out) {
        Bitboard to = kingTo;
        while (to) {
            int t = popLowest(to);
            *out++ = scoreWord(captureScore[S::King][board.squares[t]], makeMoveCode(k, t));
        }
        return out;
    };

    if (!checkers) {  // called without a check: nothing to evade
        *list = 0;
        return list;
    }
    // Subtracting 1 and masking clears the lowest set bit: 1010 & 1001 leaves 1000, so a non-zero
    // result means two checkers. No single capture or block stops both.
    if (checkers & (checkers - 1)) {
        list = emitKingMoves(list);
        *list = 0;
        return list;
    }

    const int c = lowestSquare(checkers);
    const int checker = board.squares[c];
    const Bitboard pawns = board.bitboards[S::Pawn];

    // En passant takes the checking pawn, or lands between the king and the
    // checking slider (a set-up position only: no game move leaves that check).
    if (st->epSquare && (targets & squareBit(st->epSquare ^ 8)) &&
        (c == (st->epSquare ^ 8) || (between[k][c] & squareBit(st->epSquare)))) {
        // epSquare ^ 8 is the square of the pawn to be taken, for either side: e6 is 44 and gives
        // 36, e5; e3 is 20 and gives 28, e4.
        Bitboard from = pawnAttackTable[Them][st->epSquare] & pawns;
        while (from)
            *list++ = scoreWord(captureScore[S::Pawn][S::EnemyPawn],
                                makeMoveCode(popLowest(from), st->epSquare, MoveEnPassant));
    }

    Bitboard capturers = pawnAttackTable[Them][c] & pawns;
    const bool checkerOnLastRank = (checkers & S::LastRank) != 0;
    while (capturers) {
        int from = popLowest(capturers);
        if (checkerOnLastRank)
            *list++ = scoreWord(QueenPromotionScore | captureScore[0][checker], makeMoveCode(from, c, PromoteQueen));
        else if (targets & checkers)
            *list++ = scoreWord(captureScore[S::Pawn][checker], makeMoveCode(from, c));
    }

    list = emitKingMoves(list);

    const Bitboard blocks = between[k][c];
    const bool allTargets = targets == ~Bitboard(0);
    // The squares between a checking slider and the king are empty, so a push onto one of them
    // needs no occupancy test.
    Bitboard pushes = S::pushed(pawns) & blocks;
    while (pushes) {
        int to = popLowest(pushes);
        // A blocking push that promotes is emitted whatever targets holds; a plain one is quiet
        // and needs the full set.
        if (squareBit(to) & S::LastRank)
            *list++ = scoreWord(QueenPromotionScore, makeMoveCode(to - S::Forward, to, PromoteQueen));
        else if (allTargets)
            *list++ = makeMoveCode(to - S::Forward, to);
    }
    if (allTargets) {
        // Only the square passed over has to be tested for a piece. Against a rook on h4 checking
        // a king on a4, a pawn on e2 blocks on e4 if e3 is empty, and 28 - 16 = 12 gives back e2.
        Bitboard doubles = S::pushed(S::pushed(pawns & S::HomeRank) & ~occ) & blocks;
        while (doubles) {
            int to = popLowest(doubles);
            *list++ = makeMoveCode(to - 2 * S::Forward, to);
        }
    }

    // For knights and sliders, taking the checker and stepping in between are the same test:
    // landing on one of these squares.
    const Bitboard interpose = (blocks | checkers) & targets;
    Bitboard knights = board.bitboards[S::Knight];
    while (knights) {
        int from = popLowest(knights);
        Bitboard to = knightAttacks[from] & interpose;
        while (to) {
            int t = popLowest(to);
            *list++ = scoreWord(captureScore[S::Knight][board.squares[t]], makeMoveCode(from, t));
        }
    }
    Bitboard ownSliders = slidersOf(Us);
    while (ownSliders) {
        int from = popLowest(ownSliders);
        int piece = board.squares[from];
        Bitboard to = st->sliderAttacks[from] & interpose;
        while (to) {
            int t = popLowest(to);
            *list++ = scoreWord(captureScore[piece][board.squares[t]], makeMoveCode(from, t));
        }
    }

    // The other pieces of the promotions above, as quiet evasions: after the
    // rest and only when quiet evasions are asked for. No knight promotion was
    // emitted above, so checking ones come here too.
    if (allTargets) list = underpromotions<Us>(list, (blocks | checkers) & S::LastRank, true);

    *list = 0;
    return list;
}

template MoveWord* generateCaptures<White>(MoveWord*);
template MoveWord* generateCaptures<Black>(MoveWord*);
template MoveWord* generateQuietMoves<White>(MoveWord*);
template MoveWord* generateQuietMoves<Black>(MoveWord*);
template MoveWord* generateChecks<White>(MoveWord*);
template MoveWord* generateChecks<Black>(MoveWord*);
template MoveWord* generateGainQuiets<White>(MoveWord*);
template MoveWord* generateGainQuiets<Black>(MoveWord*);
template MoveWord* generateEvasions<White>(MoveWord*);
template MoveWord* generateEvasions<Black>(MoveWord*);
