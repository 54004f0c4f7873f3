// Colour-relative helpers shared by the pawn structure and the evaluation:
// ranks, "ahead" and "nearest" seen from one side, and adding a term for a side.
#pragma once

#include "board/tables.h"
#include "board/types.h"
#include "eval/packed_score.h"

constexpr Bitboard LightSquares = 0x55AA55AA55AA55AAULL;

inline int highestSquare(Bitboard b) { return 63 - __builtin_clzll(b); }

// Is square s in b? One bit test, no shifted mask.
constexpr bool hasSquare(Bitboard b, int s) { return (b >> s) & 1; }

template <int Us>
constexpr int relativeRank(int s) {
    return Us == White ? rankOf(s) : 7 - rankOf(s);
}

// The whole rank that is relative rank r for Us.
template <int Us>
inline Bitboard relativeRankMask(int r) {
    return rankMask[Us == White ? r : 7 - r];
}

// Ranks strictly ahead of (behind) rank r in Us's direction of advance.
template <int Us>
inline Bitboard ranksAhead(int rank) {
    return Us == White ? ranksAbove[rank] : ranksBelow[rank];
}
template <int Us>
inline Bitboard ranksBehind(int rank) {
    return Us == White ? ranksBelow[rank] : ranksAbove[rank];
}

// The square of a non-empty set nearest to Us's own back rank ("lowest" for White).
template <int Us>
inline int nearestSquare(Bitboard b) {
    return Us == White ? lowestSquare(b) : highestSquare(b);
}
// The most advanced square of a non-empty set for Us.
template <int Us>
inline int furthestSquare(Bitboard b) {
    return Us == White ? highestSquare(b) : lowestSquare(b);
}

template <int Us>
constexpr int forwardSquare(int s) {
    return Us == White ? s + 8 : s - 8;
}

// Pawn attacks of a whole set of Us pawns.
template <int Us>
inline Bitboard pawnAttackSet(Bitboard pawns) {
    constexpr Bitboard NotFileA = ~0x0101010101010101ULL;
    constexpr Bitboard NotFileH = ~0x8080808080808080ULL;
    if constexpr (Us == White) return ((pawns & NotFileH) << 9) | ((pawns & NotFileA) << 7);
    else return ((pawns & NotFileA) >> 9) | ((pawns & NotFileH) >> 7);
}

// Adds a term of side Us to a score kept from White's point of view.
template <int Us>
inline void addTerm(PackedScore& score, PackedScore term) {
    if constexpr (Us == White) score += term;
    else score -= term;
}
