// Make and unmake of moves and null moves, with the incremental update of keys,
// material index, piece-square sum and slider attack sets; the root set-up.
#include "board/make_move.h"

#include <cassert>
#include <cstring>

#include "board/castling.h"
#include "board/tables.h"
#include "eval/eval_cache.h"
#include "eval/material_table.h"
#include "eval/pawns.h"
#include "eval/weights.h"
#include "search/hash_table.h"

namespace {

// Clearing the lowest set bit leaves something only if a second bit was there; an empty set gives
// 0 and so false.
inline bool moreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }
inline bool moreThanTwo(Bitboard b) { return moreThanOne(b & (b - 1)); }

// Every piece count within the material table's range: at most two knights,
// rooks and queens and one bishop of each square colour per side.
bool materialCountsInRange() {
    // White is 0 and Black is 1, so adding c to a white piece code gives the same piece of either
    // side. Pawns and kings are not tested.
    for (int c = White; c <= Black; ++c) {
        if (moreThanTwo(board.bitboards[WhiteKnight + c]) || moreThanTwo(board.bitboards[WhiteRook + c]) ||
            moreThanTwo(board.bitboards[WhiteQueen + c]) || moreThanOne(board.bitboards[WhiteLightBishop + c]) ||
            moreThanOne(board.bitboards[WhiteDarkBishop + c]))
            return false;
    }
    return true;
}

inline Bitboard bishopsOnBoard() {
    return board.bitboards[WhiteLightBishop] | board.bitboards[BlackLightBishop] |
           board.bitboards[WhiteDarkBishop] | board.bitboards[BlackDarkBishop];
}
inline Bitboard rooksOnBoard() { return board.bitboards[WhiteRook] | board.bitboards[BlackRook]; }
inline Bitboard queensOnBoard() { return board.bitboards[WhiteQueen] | board.bitboards[BlackQueen]; }

// Relies on the order of the piece codes: bishops lie below rooks and rooks below queens, both
// colours of a kind together. The piece must be a slider, since anything below WhiteRook is
// treated as a bishop.
inline Bitboard attacksOfSlider(int piece, int s, Bitboard occ) {
    if (piece < WhiteRook) return bishopAttacks(s, occ);
    if (piece < WhiteQueen) return rookAttacks(s, occ);
    return queenAttacks(s, occ);
}

// The key history has room for 2,048 keys; only a very long game replay can
// fill it. Repetitions never look further back than the fifty-move count
// (at most 255 plies), so the oldest half can go.
void makeRoomInKeyHistory() {
    constexpr int Keep = KeyHistorySize / 2;
    // keyHistoryCount is the index of the newest key, not a number of keys. The clamp keeps the
    // move below from reading past the array.
    const int newest = keyHistoryCount < KeyHistorySize ? keyHistoryCount : KeyHistorySize - 1;
    // With 2,048 keys and the newest at 2047, entries 1024..2047 move to 0..1023 and the count
    // becomes 1023, again the index of the newest key. Unmaking still works, because it just steps
    // the count back by one.
    std::memmove(keyHistory, keyHistory + newest + 1 - Keep, Keep * sizeof keyHistory[0]);
    keyHistoryCount = Keep - 1;
}

// The count is raised before the store, so index 0 keeps the root key until the history is first
// halved. The test leaves room for one more entry: the highest index written is KeyHistorySize -
// 1.
inline void pushKey(uint64_t key) {
    if (keyHistoryCount >= KeyHistorySize - 1) [[unlikely]]
        makeRoomInKeyHistory();
    keyHistory[++keyHistoryCount] = key;
}

// The attack sets of the sliders outside excluded (whose sets the caller has
// set): those that see a changed square are recomputed, and of a queen only
// the half on whose lines a change lies.
inline void updateSliderAttacks(const PositionState* cur, PositionState* next, Bitboard changed, Bitboard excluded,
                                Bitboard occ) {
    // An attack set reaches up to and includes the first blocker on each line, so a change outside
    // the old set cannot alter it. The loops run over the board after the move: a captured slider
    // has already gone, and each slider not excluded stood on the same square before, so its entry
    // in cur is valid. Unchanged sets are copied because each record holds its own.
    for (Bitboard b = bishopsOnBoard() & ~excluded; b;) {
        const int s = popLowest(b);
        const Bitboard old = cur->sliderAttacks[s];
        next->sliderAttacks[s] = (old & changed) ? bishopAttacks(s, occ) : old;
    }
    for (Bitboard b = rooksOnBoard() & ~excluded; b;) {
        const int s = popLowest(b);
        const Bitboard old = cur->sliderAttacks[s];
        next->sliderAttacks[s] = (old & changed) ? rookAttacks(s, occ) : old;
    }
    for (Bitboard b = queensOnBoard() & ~excluded; b;) {
        const int s = popLowest(b);
        const Bitboard old = cur->sliderAttacks[s];
        // A queen on d4 with a change on d7 keeps its diagonal half and gets new rook lines; with
        // a change on f6 it is the other way round. Changes on both kinds of line need the full
        // set.
        if (!(old & changed)) next->sliderAttacks[s] = old;
        else if (!(diagLines[s] & changed)) next->sliderAttacks[s] = (old & diagLines[s]) | rookAttacks(s, occ);
        else if (!(orthoLines[s] & changed)) next->sliderAttacks[s] = (old & orthoLines[s]) | bishopAttacks(s, occ);
        else next->sliderAttacks[s] = queenAttacks(s, occ);
    }
}

// Shared end of makeMove and makeCastle. The new record becomes the current one here, after its
// incremental fields are filled; record and key history grow together, so that unmaking can drop
// one entry of each.
inline void finishMove(PositionState* next, uint64_t key, Move move) {
    currentState = next;
    pushKey(key);
    ++nodeCount;
    next->move = move;
    next->pickFlags = 0;
}

// Castling by the table of the right: the king may stay where it is, and the
// king or the rook may land on the other's origin, so both leave the board
// before both are put back.
template <int Us>
inline void moveCastlingPair(int kingFrom, int rookFrom, int kingTo, int rookTo) {
    constexpr int OwnRook = WhiteRook + Us, OwnKing = WhiteKing + Us;
    Bitboard* bb = board.bitboards;
    board.squares[kingFrom] = 0;
    board.squares[rookFrom] = 0;
    board.squares[kingTo] = OwnKing;
    board.squares[rookTo] = OwnRook;
    // A side has one king, so its set is simply replaced. The rook set must keep the other rook,
    // so there the origin is removed first and the target added after, which also holds when the
    // rook does not move.
    bb[OwnKing] = squareBit(kingTo);
    bb[OwnRook] = (bb[OwnRook] & ~squareBit(rookFrom)) | squareBit(rookTo);
    bb[Us] = (bb[Us] & ~(squareBit(kingFrom) | squareBit(rookFrom))) | squareBit(kingTo) | squareBit(rookTo);
}

// The castling counterpart of makeMove: the same record fields, but with two pieces moving and
// nothing captured. The move holds the king's squares; the rook's come from castlePaths.
template <int Us>
void makeCastle(Move move) {
    constexpr int Them = Us ^ 1;
    constexpr int OwnRook = WhiteRook + Us, OwnKing = WhiteKing + Us;
    constexpr uint8_t OwnRights = static_cast<uint8_t>(~((1u << castleIndex(Us, false)) | (1u << castleIndex(Us, true))));
    const CastlePath& path = castlePaths[castleIndexOf(move)];
    const PositionState* cur = currentState;
    PositionState* next = currentState + 1;
    const int kingFrom = moveFrom(move), kingTo = moveTo(move), rookFrom = path.rookFrom, rookTo = path.rookTo;
    // Both sets together are passed on as the changed squares. A square that stays occupied may be
    // among them; that costs a recomputation at most and does not alter the result.
    const Bitboard origins = squareBit(kingFrom) | squareBit(rookFrom);
    const Bitboard targets = squareBit(kingTo) | squareBit(rookTo);
    Bitboard* bb = board.bitboards;

    moveCastlingPair<Us>(kingFrom, rookFrom, kingTo, rookTo);

    next->epSquare = 0;
    next->movedPiece = OwnKing;
    next->captured = 0;
    next->fiftyCount = 0;
    const int rights = cur->castleRights & OwnRights;
    next->castleRights = static_cast<uint8_t>(rights);

    // castleKey is indexed by the whole set of rights, so the old set is XORed out and the new one
    // in. In the same way the king's two keys cancel if it stays on its square.
    const uint64_t castleChange = castleKey[cur->castleRights] ^ castleKey[rights];
    const uint64_t kingKeys = pieceSquareKey[OwnKing][kingFrom] ^ pieceSquareKey[OwnKing][kingTo];
    uint64_t key = cur->key ^ castleChange ^ kingKeys ^ pieceSquareKey[OwnRook][rookFrom] ^
                   pieceSquareKey[OwnRook][rookTo] ^ sideKey;
    if (cur->epSquare) key ^= epKey[cur->epSquare & 7];
    next->side = Them;
    next->key = key;
    // The pawn key covers pawns, kings and castling rights, so the rook's move, the side and the
    // en-passant file stay out of it.
    next->pawnKey = cur->pawnKey ^ castleChange ^ kingKeys;
    next->materialIndex = cur->materialIndex;
    next->psqScore = cur->psqScore + PieceSquare[OwnKing][kingTo] - PieceSquare[OwnKing][kingFrom] +
                     PieceSquare[OwnRook][rookTo] - PieceSquare[OwnRook][rookFrom];
    __builtin_prefetch(pawnSlot(next->pawnKey));
    prefetchTransBucket(key);
    __builtin_prefetch(evalCacheSlot(key), 1);

    const Bitboard occ = bb[WhitePieces] | bb[BlackPieces];
    // The rook is new on this square, so cur has no set to carry over. It is computed here from
    // the final occupancy and excluded from the update below.
    next->sliderAttacks[rookTo] = rookAttacks(rookTo, occ);
    updateSliderAttacks(cur, next, origins | targets, squareBit(rookTo), occ);
    finishMove(next, key, move);
}

template <int Us>
void unmakeCastle(Move move) {
    const CastlePath& path = castlePaths[castleIndexOf(move)];
    const int kingFrom = moveFrom(move), kingTo = moveTo(move), rookFrom = path.rookFrom, rookTo = path.rookTo;
    // The same exchange with origins and targets swapped, so overlapping squares are handled as
    // when making the move. Everything else returns by dropping the record.
    moveCastlingPair<Us>(kingTo, rookTo, kingFrom, rookFrom);
    --keyHistoryCount;
    --currentState;
}

}  // namespace

template <int Us>
void makeMove(Move move) {
    constexpr int Them = Us ^ 1;
    constexpr int OwnPawn = WhitePawn + Us, EnemyPawn = WhitePawn + Them;
    constexpr int OwnKing = WhiteKing + Us;

    assert(stateStackHasRoom());
    const int o = moveFrom(move), d = moveTo(move), kind = moveKind(move);
    // Castling has to leave before the general code: its destination may hold the own rook or the
    // king itself, which would be taken for a captured piece below.
    if (kind == moveKind(MoveCastle)) [[unlikely]]
        return makeCastle<Us>(move);
    const PositionState* cur = currentState;
    PositionState* next = currentState + 1;
    const Bitboard fromBit = squareBit(o), toBit = squareBit(d);
    Bitboard* bb = board.bitboards;

    next->epSquare = 0;
    // Both codes are read before the squares are overwritten. p is 0 for a quiet move and also for
    // en passant, whose victim stands elsewhere.
    const int p = board.squares[d], m = board.squares[o];
    board.squares[o] = 0;
    board.squares[d] = static_cast<uint8_t>(m);
    bb[m] &= ~fromBit;
    // Entries 0 and 1 of the bitboards belong to no piece; they hold all the pieces of White and
    // of Black.
    bb[Us] &= ~fromBit;
    if (p) {
        bb[p] &= ~toBit;
        bb[Them] &= ~toBit;
    }
    bb[m] |= toBit;
    bb[Us] |= toBit;

    next->movedPiece = static_cast<uint8_t>(m);
    next->captured = static_cast<uint8_t>(p);
    // The destination counts as well as the origin, so that a capture on a rook's home square can
    // end the other side's right.
    const int rights = castleMask[o] & castleMask[d] & cur->castleRights;
    next->castleRights = static_cast<uint8_t>(rights);

    PackedScore psq = cur->psqScore + PieceSquare[m][d] - PieceSquare[m][o];
    const uint64_t castleChange = castleKey[cur->castleRights] ^ castleKey[rights];
    uint64_t key = cur->key ^ castleChange ^ pieceSquareKey[m][o] ^ pieceSquareKey[m][d];
    uint64_t pawnKey = cur->pawnKey ^ castleChange;
    uint32_t materialIndex = cur->materialIndex;
    // On a capture the destination stays occupied, so no line through it opens or closes; the
    // origin alone changes the occupancy.
    Bitboard changed = p ? fromBit : fromBit | toBit;

    if (p) {
        psq -= PieceSquare[p][d];
        key ^= pieceSquareKey[p][d];
        if (p == EnemyPawn) pawnKey ^= pieceSquareKey[p][d];
        materialIndex -= MaterialIncrement[p];
        // Taking a surplus piece, such as the third knight, can bring the counts back into range.
        // The test needs the victim already removed from its bitboard. Increments are applied even
        // while the flag is set, so clearing the flag is enough to use the index again.
        if ((materialIndex & MaterialOverflow) && p >= WhiteKnight && materialCountsInRange())
            materialIndex &= ~MaterialOverflow;
    }
    // For a promotion this also puts a pawn on the last rank into the key; the promotion branch
    // takes it out again.
    if (m == OwnPawn || m == OwnKing) pawnKey ^= pieceSquareKey[m][o] ^ pieceSquareKey[m][d];

    // The count saturates: a wrap would hide a long run of reversible moves.
    next->fiftyCount = (p || m == OwnPawn)
                           ? 0
                           : static_cast<uint8_t>(cur->fiftyCount + (cur->fiftyCount < 255));

    if (m == OwnPawn) {
        if (kind == moveKind(MoveEnPassant)) {
            // Flipping bit 3 of the square steps to the neighbouring rank, where the victim
            // stands, for either side: e6 (44) gives e5 (36), and e3 (20) gives e4 (28).
            const int c = d ^ 8;
            const Bitboard capturedBit = squareBit(c);
            board.squares[c] = 0;
            bb[EnemyPawn] &= ~capturedBit;
            bb[Them] &= ~capturedBit;
            key ^= pieceSquareKey[EnemyPawn][c];
            pawnKey ^= pieceSquareKey[EnemyPawn][c];
            psq -= PieceSquare[EnemyPawn][c];
            materialIndex -= MaterialIncrement[EnemyPawn];
            // Three squares change here: origin, destination and the victim's square, which is now
            // empty.
            changed |= capturedBit;
        } else if (kind >= moveKind(PromoteKnight)) {
            // The kind of a promotion equals the white code of the new piece, so adding Us gives
            // the code for the side moving.
            const int q = kind + Us;
            const bool bishop = q >= WhiteLightBishop && q < WhiteRook;
            // Tested before the new piece is added: one bishop of that square colour already
            // present, or two of another kind, means that this piece exceeds the table's range.
            if ((bishop && bb[q]) || moreThanOne(bb[q])) materialIndex |= MaterialOverflow;
            board.squares[d] = static_cast<uint8_t>(q);
            bb[OwnPawn] &= ~toBit;
            bb[q] |= toBit;
            materialIndex += MaterialIncrement[q] - MaterialIncrement[OwnPawn];
            // The general code above has already counted a pawn on d, so its terms are replaced by
            // those of the new piece here and in the keys.
            psq += PieceSquare[q][d] - PieceSquare[OwnPawn][d];
            key ^= pieceSquareKey[q][d] ^ pieceSquareKey[OwnPawn][d];
            pawnKey ^= pieceSquareKey[OwnPawn][d];
        } else if ((o ^ d) == 16) {
            // The branch catches the double step: e2 (12) and e4 (28) differ by 16, while e2 and
            // e3 (20) give 24. The mean, 20, is the square passed over.
            const int e = (o + d) / 2;
            // The squares an own pawn on e would attack are those from which an enemy pawn attacks
            // e. Without such a pawn no en-passant square is set, so that otherwise equal
            // positions get the same key.
            if (pawnAttackTable[Us][e] & bb[EnemyPawn]) {
                next->epSquare = static_cast<uint8_t>(e);
                key ^= epKey[e & 7];
            }
        }
    }

    // The old en-passant right lapses with any move, so its file leaves the key; a new one was
    // added above.
    if (cur->epSquare) key ^= epKey[cur->epSquare & 7];
    key ^= sideKey;
    next->side = Them;
    next->key = key;
    next->pawnKey = pawnKey;
    next->materialIndex = materialIndex;
    next->psqScore = psq;

    // Hints only, well ahead of the evaluation and the hash probes.
    if (pawnKey != cur->pawnKey) __builtin_prefetch(pawnSlot(pawnKey));
    // With the overflow flag set the number is not a valid table index, so no address is formed
    // from it.
    if (materialIndex != cur->materialIndex && !(materialIndex & MaterialOverflow))
        __builtin_prefetch(materialTable + materialIndex);
    prefetchTransBucket(key);
    __builtin_prefetch(evalCacheSlot(key), 1);

    // Slider attack sets: only those that see a changed square are recomputed.
    const Bitboard occ = bb[WhitePieces] | bb[BlackPieces];
    // Read again from the board, because a promotion has replaced the moved pawn. A slider's set
    // on its new square cannot come from cur.
    const int pieceOnTo = board.squares[d];
    if (pieceOnTo >= WhiteLightBishop && pieceOnTo <= BlackQueen)
        next->sliderAttacks[d] = attacksOfSlider(pieceOnTo, d, occ);
    updateSliderAttacks(cur, next, changed, toBit, occ);
    finishMove(next, key, move);
}

// Restores just the squares and bitboards. Keys, rights, counters and slider sets were written to
// the new record, so stepping back to the previous one recovers them. The move must be the last
// one made.
template <int Us>
void unmakeMove(Move move) {
    constexpr int Them = Us ^ 1;
    constexpr int OwnPawn = WhitePawn + Us, EnemyPawn = WhitePawn + Them;

    if (isCastle(move)) [[unlikely]]
        return unmakeCastle<Us>(move);
    const PositionState* cur = currentState;
    const int o = moveFrom(move), d = moveTo(move);
    const Bitboard fromBit = squareBit(o), toBit = squareBit(d);
    Bitboard* bb = board.bitboards;

    int m = board.squares[d];
    // The new piece is removed from its own set, and from here on the code treats the piece as a
    // pawn, so that a pawn returns to the origin.
    if (isPromotion(move)) {
        bb[m] &= ~toBit;
        m = OwnPawn;
    }
    board.squares[o] = static_cast<uint8_t>(m);
    bb[m] = (bb[m] | fromBit) & ~toBit;
    bb[Us] = (bb[Us] | fromBit) & ~toBit;
    const int captured = cur->captured;
    // Written after the moved piece has been read from d. A captured code of 0 leaves the square
    // empty, as needed for quiet moves and en passant.
    board.squares[d] = static_cast<uint8_t>(captured);

    if (captured) {
        bb[captured] |= toBit;
        bb[Them] |= toBit;
    } else if (moveKind(move) == moveKind(MoveEnPassant)) {
        const int c = d ^ 8;
        board.squares[c] = EnemyPawn;
        bb[EnemyPawn] |= squareBit(c);
        bb[Them] |= squareBit(c);
    }

    --keyHistoryCount;
    --currentState;
}

// The template bodies are in this file and the header declares these instances extern, so other
// files link to the ones created here.
template void makeMove<White>(Move);
template void makeMove<Black>(Move);
template void unmakeMove<White>(Move);
template void unmakeMove<Black>(Move);

void makeNullMove() {
    assert(stateStackHasRoom());
    const PositionState* cur = currentState;
    PositionState* next = currentState + 1;

    // Just the side and a lapsed en-passant file change the key, since no piece moves.
    uint64_t key = cur->key ^ sideKey;
    if (cur->epSquare) key ^= epKey[cur->epSquare & 7];
    next->key = key;
    prefetchTransBucket(key);
    __builtin_prefetch(evalCacheSlot(key), 1);

    next->pawnKey = cur->pawnKey;
    next->materialIndex = cur->materialIndex;
    next->psqScore = cur->psqScore;
    next->castleRights = cur->castleRights;
    // Sets are copied for the squares that hold sliders; other entries of the new record keep old
    // contents and must not be read.
    for (Bitboard b = bishopsOnBoard() | rooksOnBoard() | queensOnBoard(); b;) {
        const int s = popLowest(b);
        next->sliderAttacks[s] = cur->sliderAttacks[s];
    }
    // The board is unchanged, so the evaluation's attack sets still hold.
    for (int c = White; c <= Black; ++c) {
        next->attacks[c] = cur->attacks[c];
        next->pawnAttacks[c] = cur->pawnAttacks[c];
        next->kingAttackers[c] = cur->kingAttackers[c];
    }
    next->passedPawns = cur->passedPawns;
    next->blackKingBlockers = cur->blackKingBlockers;
    next->whiteKingBlockers = cur->whiteKingBlockers;
    next->threatened = cur->threatened;

    next->side = cur->side ^ 1;
    // The score is seen from the side to move, so it changes sign with the turn.
    next->evaluation = static_cast<int16_t>(-cur->evaluation);
    next->evalKey = 0;
    // Repetitions look back no further than this count, so 0 keeps them from reaching across the
    // null move.
    next->fiftyCount = 0;
    next->epSquare = 0;
    next->captured = 0;
    next->move = 0;
    next->pickFlags = 0;

    // A null move also takes one key and one record, which unmakeNullMove drops again.
    pushKey(key);
    ++nodeCount;
    currentState = next;
}

void setUpDerivedState() {
    advanceDate(true);
    PositionState& r = stateStack[0];
    currentState = &r;

    keyHistoryCount = 0;
    r.materialIndex = 0;
    r.psqScore = 0;
    // The first term is a constant that the incremental updates leave alone, so it stays in the
    // keys of all later positions.
    r.key = pieceSquareKey[0][0] ^ (r.side == Black ? sideKey : 0);
    r.castleRights &= 15;
    // Both keys start with the rights, matching makeMove, which applies the same castling change
    // to both. The mask above keeps the index within the four rights.
    r.pawnKey = castleKey[r.castleRights];
    r.key ^= r.pawnKey;
    if (r.epSquare) r.key ^= epKey[r.epSquare & 7];

    std::memset(board.bitboards, 0, sizeof board.bitboards);
    for (int s = 0; s < 64; ++s) {
        // Reduces the square to a piece code of 0..15, the range of the tables indexed below. The
        // lowest bit is the colour.
        const int p = board.squares[s] & 15;
        board.squares[s] = static_cast<uint8_t>(p);
        if (!p) continue;
        board.bitboards[p] |= squareBit(s);
        board.bitboards[p & 1] |= squareBit(s);
        r.key ^= pieceSquareKey[p][s];
        // Codes below WhiteKnight are pawns here, since 0 was skipped; with the kings they form
        // the pawn key, as in the incremental update.
        if (p < WhiteKnight || p >= WhiteKing) r.pawnKey ^= pieceSquareKey[p][s];
        r.materialIndex += MaterialIncrement[p];
        r.psqScore += PieceSquare[p][s];
    }

    // The slider sets need the complete occupancy, so they wait until all squares have been read.
    const Bitboard occ = occupancy();
    for (Bitboard b = bishopsOnBoard() | rooksOnBoard() | queensOnBoard(); b;) {
        const int s = popLowest(b);
        r.sliderAttacks[s] = attacksOfSlider(board.squares[s], s, occ);
    }
    // makeMove raises the flag just on promotions, so a position that starts with too many pieces
    // must get it here, once the bitboards are full.
    if (!materialCountsInRange()) r.materialIndex |= MaterialOverflow;

    r.killers[0] = r.killers[1] = 0;
    r.fiftyCount = 0;
    r.captured = 0;
    r.move = 0;
    // Index 0 matches the count of 0 set above; the first move made stores its key at index 1.
    keyHistory[0] = r.key;
}
