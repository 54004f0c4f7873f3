// The evaluation driver: attack sets, piece terms, pawn structure and king
// safety in one pass, then the phase blend, draw scaling and the gain table.
#include "eval/evaluate.h"

#include <cstring>

#include "board/position.h"
#include "board/tables.h"
#include "eval/endgame.h"
#include "eval/eval_cache.h"
#include "eval/material_table.h"
#include "eval/piece_terms.h"

// Gives the current position's record its score and attack data, at most once per key.
// evaluateWith copies them from the evaluation cache when it can; otherwise computeEvaluation
// gathers all terms in one EvalWork, whose score stays in White's point of view until the end. The
// order of the steps there matters, since later terms read sets that earlier ones filled. Either
// way updateGain then compares the result with the previous record's and adjusts this table.
int16_t gainTable[16][4096];

void clearGainTable() { std::memset(gainTable, 0, sizeof(gainTable)); }

namespace {

using namespace eval_terms;

// Pawn pushes blocked by any piece, the enemy pawn in the own king zone, and
// the side's king-attack accumulator and safe squares.
template <int Us, bool HardwarePop>
void sideSetUp(EvalWork& w) {
    // Reads both sides' pawn attacks and king zones, so these must be filled before the first call
    // for either side.
    constexpr int Them = Us ^ 1;
    Bitboard ourPawns = pieces<Us>(w, WhitePawn);
    Bitboard pushes = Us == White ? ourPawns << 8 : ourPawns >> 8;
    addTerm<Us>(w.score, -makeScore(5, 12) * popCount<HardwarePop>(pushes & w.occupied));
    // The accumulator starts at 1 when a pawn of this side attacks the enemy king's zone, however
    // many pawns do so.
    w.kingAttack[Us] = (w.pawnAttacks[Us] & w.kingZone[Them]) ? 1 : 0;
    w.safe[Us] = ~w.pieces[WhitePieces + Us] & ~w.pawnAttacks[Them];
    // A flat bonus, given once, for enemy pawns next to our king that no other enemy pawn
    // protects.
    if (w.kingZone[Us] & pieces<Them>(w, WhitePawn) & ~w.pawnAttacks[Them]) addTerm<Us>(w.score, makeScore(0, 5));
}

// Gain of the quiet move that led here: how far it moved the evaluation.
void updateGain(PositionState* st) {
    Move move = st->move;
    // The first record of the stack has no predecessor, so this test must come before st[-1] is
    // read.
    if (st->captured || !move || isSpecial(move) || st == stateStack) return;
    // Each evaluation is from its own side to move, so the two have opposite viewpoints and their
    // sum, negated, is the mover's gain. With 30 before the move and -50 for the opponent after
    // it, the gain is 20.
    int g = -(st[-1].evaluation + st->evaluation);
    int16_t& slot = gainTable[st->movedPiece & 15][move & 0xFFF];
    // A larger gain replaces the stored one at once, while a smaller one only wears it down by 1:
    // a stored 20 followed by a gain of 5 becomes 19.
    slot = static_cast<int16_t>(slot <= g ? g : slot - 1);
}

// Plain material count, for piece counts outside the material table.
template <bool HardwarePop>
int countedMaterial(PackedScore score) {
    auto count = [](int code) { return popCount<HardwarePop>(board.bitboards[code]); };
    int minors[2], rooks[2], queens[2];
    for (int c = 0; c < 2; ++c) {
        minors[c] = count(WhiteKnight + c) + count(WhiteLightBishop + c) + count(WhiteDarkBishop + c);
        rooks[c] = count(WhiteRook + c);
        queens[c] = count(WhiteQueen + c);
    }
    // The full starting set gives 8 + 2 * 4 + 4 * 2 = 24. Promotions can exceed that, and the cap
    // below keeps the endgame weight 24 - phase from turning negative.
    int phase = minors[0] + minors[1] + 2 * (rooks[0] + rooks[1]) + 4 * (queens[0] + queens[1]);
    if (phase > 24) phase = 24;
    score += makeScore(80, 125) * (count(WhitePawn) - count(BlackPawn)) +
             makeScore(265, 355) * (minors[0] - minors[1]) + makeScore(405, 610) * (rooks[0] - rooks[1]) +
             makeScore(800, 1150) * (queens[0] - queens[1]);
    // At phase 24 only the middlegame half counts, at 0 only the endgame half. Halves of 100 and
    // 200 at phase 12 give 150, still in White's point of view.
    return (egOf(score) * (24 - phase) + mgOf(score) * phase) / 24;
}

// The full evaluation of the current position into its record.
template <bool HardwarePop>
void computeEvaluation(PositionState* st) {
    EvalWork w;
    std::memcpy(w.pieces, board.bitboards, sizeof w.pieces);
    formUnions(w);
    w.kingSq[White] = kingSquare(White);
    w.kingSq[Black] = kingSquare(Black);
    w.occupied = occupancy();
    w.kingZone[White] = kingAttacks[w.kingSq[White]];
    w.kingZone[Black] = kingAttacks[w.kingSq[Black]];
    w.pawnAttacks[White] = pawnAttackSet<White>(w.pieces[WhitePawn]);
    w.pawnAttacks[Black] = pawnAttackSet<Black>(w.pieces[BlackPawn]);
    w.attacks[White] = w.pawnAttacks[White];
    w.attacks[Black] = w.pawnAttacks[Black];
    w.passedPawns = w.kingBlockers[White] = w.kingBlockers[Black] = 0;
    // Pieces other than pawns, of both colours, that stand on a square attacked by an enemy pawn.
    w.threatened = (w.pieces[WhitePieces] & ~w.pieces[WhitePawn] & w.pawnAttacks[Black]) |
                   (w.pieces[BlackPieces] & ~w.pieces[BlackPawn] & w.pawnAttacks[White]);
    w.score = st->psqScore;

    sideSetUp<White, HardwarePop>(w);
    queens<White, HardwarePop>(w, st);
    rooks<White, HardwarePop>(w, st);
    // Widened only after the queen and rook terms. The squares this adds are those of enemy pieces
    // protected by a pawn, which sideSetUp had left out; from the knights on they count as safe.
    w.safe[White] |= w.pieces[BlackPieces] & ~w.pieces[BlackPawn];
    knights<White, HardwarePop>(w);

    sideSetUp<Black, HardwarePop>(w);
    queens<Black, HardwarePop>(w, st);
    rooks<Black, HardwarePop>(w, st);
    w.safe[Black] |= w.pieces[WhitePieces] & ~w.pieces[WhitePawn];
    knights<Black, HardwarePop>(w);

    bishopTerms<White, HardwarePop>(w, st);
    bishopTerms<Black, HardwarePop>(w, st);

    // Late, after every piece loop: make-move prefetched the entry, and it may still be on its way.
    PawnEntry* pawns = probePawnEntry<HardwarePop>();
    w.pawns = pawns;
    w.score += pawns->structureScore;
    bishopPawnColours<White, HardwarePop>(w);
    bishopPawnColours<Black, HardwarePop>(w);

    kingAttack<White, HardwarePop>(w);
    kingAttack<Black, HardwarePop>(w);
    // The kings' own attacks join only after both kingAttack calls, so those calls see attack sets
    // without them, while the passed-pawn and threat terms see the complete sets.
    w.attacks[White] |= w.kingZone[White];
    w.attacks[Black] |= w.kingZone[Black];

    passedPawns<White, HardwarePop>(w);
    threatsAndKingFile<White, HardwarePop>(w);
    passedPawns<Black, HardwarePop>(w);
    threatsAndKingFile<Black, HardwarePop>(w);

    // The record is filled before the material lookup because the endgame dispatch reads these
    // sets from it, and because the early return below must leave it complete too.
    st->pawnAttacks[White] = w.pawnAttacks[White];
    st->pawnAttacks[Black] = w.pawnAttacks[Black];
    st->attacks[White] = w.attacks[White];
    st->attacks[Black] = w.attacks[Black];
    st->threatened = w.threatened;
    st->passedPawns = w.passedPawns;
    st->whiteKingBlockers = w.kingBlockers[White];
    st->blackKingBlockers = w.kingBlockers[Black];
    st->kingAttackers[White] = static_cast<uint8_t>(w.kingAttack[White] & 0xFF);
    st->kingAttackers[Black] = static_cast<uint8_t>(w.kingAttack[Black] & 0xFF);

    const MaterialEntry* entry = lookupMaterial(st->materialIndex);
    // Without an entry there is no draw factor, scale or specialist to apply, and the fifty-move
    // count is not applied either.
    if (!entry) {
        int eval = countedMaterial<HardwarePop>(w.score);
        st->evaluation = static_cast<int16_t>(st->side == White ? eval : -eval);
        return;
    }

    // The table's phase runs to 32, not 24 as in countedMaterial: 32 takes the middlegame half
    // alone, 0 the endgame half.
    int eval = (egOf(w.score) * (32 - entry->phase) + mgOf(w.score) * entry->phase) / 32 + entry->materialScore;
    // The factor would turn negative past 114 plies; such a game is long drawn, so it stops at 0.
    if (st->fiftyCount > 50) eval = eval * (st->fiftyCount < 114 ? 114 - st->fiftyCount : 0) / 64;

    int scale;
    if (eval > 0) {
        // Pulls the score towards 0, counting at most its first 100 points. With a factor of 32, a
        // score of 300 loses 50 and a score of 40 loses 20.
        eval -= (pawns->whiteDrawFactor * (eval < 100 ? eval : 100)) >> 6;
        scale = entry->whiteScale;
        if (entry->flags & WhiteSpecialist) {
            // The dispatch reads and may change the score through the record, so it is stored
            // there in White's point of view for the call and read back afterwards.
            st->evaluation = static_cast<int16_t>(eval);
            whiteStrongerDispatch<HardwarePop>(w.score, scale, w.occupied, w.kingZone[White], w.kingZone[Black],
                                               *entry);
            eval = st->evaluation;
        }
    } else {
        // The mirror of the White branch for scores of 0 or less; the score is negated for the
        // product so that the shift works on a positive amount.
        eval += (pawns->blackDrawFactor * (-eval < 100 ? -eval : 100)) >> 6;
        scale = entry->blackScale;
        if (entry->flags & BlackSpecialist) {
            st->evaluation = static_cast<int16_t>(eval);
            blackStrongerDispatch<HardwarePop>(w.score, scale, w.occupied, w.kingZone[White], w.kingZone[Black],
                                               *entry);
            eval = st->evaluation;
        }
    }
    // A scale of 15 keeps the whole score and 0 makes it a draw; 150 at scale 5 becomes 50.
    eval = eval * scale / 15;
    st->evaluation = static_cast<int16_t>(st->side == White ? eval : -eval);
}

}  // namespace

// Past 50 plies of the fifty-move count the evaluation depends on the count,
// which the key leaves out: such positions neither use nor fill the cache.
template <bool HardwarePop>
void evaluateWith() {
    PositionState* st = currentState;
    // A matching key means this record is already evaluated. Returning here also keeps the same
    // move from adjusting the gain table twice.
    if (st->evalKey == st->key) return;
    st->evalKey = st->key;

    EvalCacheEntry* cached = evalCacheSlot(st->key);
    const bool cacheable = st->fiftyCount <= 50;
    // Positions whose keys share the low 15 bits share a slot, so the full key must match before
    // anything is copied.
    if (cached->key == st->key && cacheable) {
        st->pawnAttacks[White] = pawnAttackSet<White>(board.bitboards[WhitePawn]);
        st->pawnAttacks[Black] = pawnAttackSet<Black>(board.bitboards[BlackPawn]);
        st->attacks[White] = cached->attacks[White];
        st->attacks[Black] = cached->attacks[Black];
        st->threatened = cached->threatened;
        st->passedPawns = cached->passedPawns;
        st->whiteKingBlockers = cached->whiteKingBlockers;
        st->blackKingBlockers = cached->blackKingBlockers;
        st->kingAttackers[White] = cached->kingAttackers[White];
        st->kingAttackers[Black] = cached->kingAttackers[Black];
        st->evaluation = cached->evaluation;
        // Needed on a hit as well: the gain depends on the previous record and the move played,
        // which the cache does not hold.
        updateGain(st);
        return;
    }

    computeEvaluation<HardwarePop>(st);
    if (cacheable) {
        cached->key = st->key;
        cached->attacks[White] = st->attacks[White];
        cached->attacks[Black] = st->attacks[Black];
        cached->threatened = st->threatened;
        cached->passedPawns = st->passedPawns;
        cached->whiteKingBlockers = st->whiteKingBlockers;
        cached->blackKingBlockers = st->blackKingBlockers;
        cached->kingAttackers[White] = st->kingAttackers[White];
        cached->kingAttackers[Black] = st->kingAttackers[Black];
        cached->evaluation = st->evaluation;
    }
    updateGain(st);
}

// The template's body is in this source file, so both popcount forms are instantiated here for
// callers elsewhere to link to.
template void evaluateWith<false>();
template void evaluateWith<true>();
