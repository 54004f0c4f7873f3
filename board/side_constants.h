// Board constants of one side to move, for the colour templates of the move
// generators and move tests: ranks counted from that side, pawn steps, codes.
#pragma once

#include "board/types.h"

// Us is 0 for White and 1 for Black, so each member is fixed at compile time and one template body
// serves both sides.
template <int Us>
struct SideConstants {
    static constexpr int Them = Us ^ 1;
    // Each black code is its white counterpart plus one, so adding the colour picks the side's
    // piece.
    static constexpr int Pawn = WhitePawn + Us;
    static constexpr int Knight = WhiteKnight + Us;
    static constexpr int LightBishop = WhiteLightBishop + Us;
    static constexpr int DarkBishop = WhiteDarkBishop + Us;
    static constexpr int Rook = WhiteRook + Us;
    static constexpr int Queen = WhiteQueen + Us;
    static constexpr int King = WhiteKing + Us;
    static constexpr int EnemyPawn = WhitePawn + Them;
    static constexpr int EnemyKnight = WhiteKnight + Them;
    static constexpr int EnemyLightBishop = WhiteLightBishop + Them;
    static constexpr int EnemyDarkBishop = WhiteDarkBishop + Them;
    static constexpr int EnemyRook = WhiteRook + Them;
    static constexpr int EnemyQueen = WhiteQueen + Them;
    static constexpr int EnemyKing = WhiteKing + Them;

    static constexpr int Forward = Us == White ? 8 : -8;
    // Pawn capture steps towards the h-file and towards the a-file.
    static constexpr int CaptureH = Us == White ? 9 : -7;
    static constexpr int CaptureA = Us == White ? 7 : -9;

    // r counts from 0 at the side's own back rank: relativeRank(1) is rank 2 for White (shift 8)
    // and rank 7 for Black (shift 48).
    static constexpr Bitboard relativeRank(int r) { return Bitboard(0xFF) << (8 * (Us == White ? r : 7 - r)); }
    static constexpr Bitboard HomeRank = relativeRank(1);
    static constexpr Bitboard ThirdRank = relativeRank(2);
    static constexpr Bitboard FourthRank = relativeRank(3);
    static constexpr Bitboard SeventhRank = relativeRank(6);
    static constexpr Bitboard LastRank = relativeRank(7);

    static constexpr Bitboard FileA = 0x0101010101010101ULL;
    static constexpr Bitboard FileH = 0x8080808080808080ULL;

    static constexpr Bitboard pushed(Bitboard b) { return Us == White ? b << 8 : b >> 8; }
    // The edge file is removed before the shift because a step off the board would wrap: a white
    // pawn on h4 (31) plus 9 gives 40, which is a6.
    static constexpr Bitboard capturedH(Bitboard b) { return Us == White ? (b & ~FileH) << 9 : (b & ~FileH) >> 7; }
    static constexpr Bitboard capturedA(Bitboard b) { return Us == White ? (b & ~FileA) << 7 : (b & ~FileA) >> 9; }
};

// The OR loses nothing only while the score's low bits, where the move lies, are zero; capture
// scores start at bit 24.
inline uint32_t scoreWord(int32_t score, Move move) { return static_cast<uint32_t>(score) | move; }
