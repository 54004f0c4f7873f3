// Endgame knowledge: the king-and-pawn-against-king table and the dispatch that
// lowers the scale factor in known drawish endings of the stronger side.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "eval/material_table.h"
#include "eval/packed_score.h"

// [side to move][White pawn square][White king square]: bit b set when White
// wins against the lone Black king on b. Solved when the engine is built and
// compiled in (eval/compiled_tables.cpp, C linkage for its assembly name).
extern "C" const uint64_t KpkWins[2][64][64];

// Solves the table by retrograde analysis into table: what the build compiles
// in, and what the tests compare the compiled-in table with.
void solveKpk(uint64_t (&table)[2][64][64]);

// True when the side with the pawn wins; squares are seen from that side
// (its pawn moves up the board), sideToMove 0 = the pawn's side.
inline bool kpkWin(int sideToMove, int pawn, int strongKing, int weakKing) {
    return (KpkWins[sideToMove][pawn][strongKing] >> weakKing) & 1;
}

// King, pawn and king of the current position with Strong holding the pawn:
// 15 when the table says won, else 1 if the weaker side has any man besides
// its king, else 0. Black's position is looked up rotated by 180 degrees.
template <int Strong>
int probeKpk();

// The endgame dispatch for the stronger side, called by the evaluation when the
// material entry has that side's specialist flag. Preconditions: the current
// record's attacks, pawnAttacks, passedPawns and sliderAttacks are filled, and
// its evaluation holds the score in White's point of view after the draw factor
// (before scaling). May lower scale (0..15) and may change that evaluation.
// The Black form is the exact mirror of the White one (the board rotated by
// 180 degrees, colours exchanged, score changes negated).
template <int Strong, bool Hardware>
void endgameDispatch(PackedScore score, int& scale, Bitboard occupied, Bitboard whiteKingZone,
                     Bitboard blackKingZone, const MaterialEntry& entry);

template <bool Hardware>
inline void whiteStrongerDispatch(PackedScore score, int& scale, Bitboard occupied, Bitboard whiteKingZone,
                                  Bitboard blackKingZone, const MaterialEntry& entry) {
    endgameDispatch<White, Hardware>(score, scale, occupied, whiteKingZone, blackKingZone, entry);
}
template <bool Hardware>
inline void blackStrongerDispatch(PackedScore score, int& scale, Bitboard occupied, Bitboard whiteKingZone,
                                  Bitboard blackKingZone, const MaterialEntry& entry) {
    endgameDispatch<Black, Hardware>(score, scale, occupied, whiteKingZone, blackKingZone, entry);
}

extern template int probeKpk<White>();
extern template int probeKpk<Black>();
extern template void endgameDispatch<White, false>(PackedScore, int&, Bitboard, Bitboard, Bitboard,
                                                   const MaterialEntry&);
extern template void endgameDispatch<White, true>(PackedScore, int&, Bitboard, Bitboard, Bitboard,
                                                  const MaterialEntry&);
extern template void endgameDispatch<Black, false>(PackedScore, int&, Bitboard, Bitboard, Bitboard,
                                                   const MaterialEntry&);
extern template void endgameDispatch<Black, true>(PackedScore, int&, Bitboard, Bitboard, Bitboard,
                                                  const MaterialEntry&);
