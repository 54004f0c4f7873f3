// Basic types of the engine: bitboards, squares, piece codes, moves, search scores.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;
using Move = uint16_t;      // destination bits 0-5, origin bits 6-11, kind bits 12-15
using MoveWord = uint32_t;  // move in the low half, ordering score in the high half (signed compare)

constexpr int White = 0;
constexpr int Black = 1;

// Piece codes: bit 0 is the colour; codes 0 and 1 index the colour occupancy boards.
constexpr int WhitePieces = 0;
constexpr int BlackPieces = 1;
constexpr int WhitePawn = 2;
constexpr int BlackPawn = 3;
constexpr int WhiteKnight = 4;
constexpr int BlackKnight = 5;
constexpr int WhiteLightBishop = 6;
constexpr int BlackLightBishop = 7;
constexpr int WhiteDarkBishop = 8;
constexpr int BlackDarkBishop = 9;
constexpr int WhiteRook = 10;
constexpr int BlackRook = 11;
constexpr int WhiteQueen = 12;
constexpr int BlackQueen = 13;
constexpr int WhiteKing = 14;
constexpr int BlackKing = 15;

// Move kinds (the word value of bits 12-15).
constexpr Move MoveNormal = 0x0000;
constexpr Move MoveCastle = 0x1000;
constexpr Move MoveEnPassant = 0x2000;
constexpr Move PromoteKnight = 0x4000;
constexpr Move PromoteLightBishop = 0x6000;
constexpr Move PromoteDarkBishop = 0x8000;
constexpr Move PromoteRook = 0xA000;
constexpr Move PromoteQueen = 0xC000;

constexpr int moveTo(Move m) { return m & 63; }
constexpr int moveFrom(Move m) { return (m >> 6) & 63; }
constexpr int moveKind(Move m) { return m >> 12; }
constexpr bool isCastle(Move m) { return (m & 0x1000) != 0; }
constexpr bool isPromotion(Move m) { return (m & 0xC000) != 0; }
constexpr bool isSpecial(Move m) { return (m & 0xE000) != 0; }  // en passant or promotion
constexpr Move makeMoveCode(int from, int to, Move kind = MoveNormal) {
    return static_cast<Move>((from << 6) | to | kind);
}

constexpr int fileOf(int s) { return s & 7; }
constexpr int rankOf(int s) { return s >> 3; }
constexpr int makeSquare(int file, int rank) { return 8 * rank + file; }
constexpr bool isLightSquare(int s) { return ((fileOf(s) + rankOf(s)) & 1) != 0; }
constexpr Bitboard squareBit(int s) { return Bitboard(1) << s; }

constexpr int lowestSquare(Bitboard b) { return __builtin_ctzll(b); }
constexpr int popLowest(Bitboard& b) {
    int s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}

// The two population counts: the processor instruction (only called when the
// start-up test found it) and a portable count. Both give the same result.
inline int popCountHardware(Bitboard b) {
#ifdef __POPCNT__
    // Built for a processor that has it: the compiler schedules and folds the count.
    return __builtin_popcountll(b);
#else
    Bitboard r;
    __asm__("popcntq %1, %0" : "=r"(r) : "r"(b));
    return static_cast<int>(r);
#endif
}
inline int popCountSoftware(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((b * 0x0101010101010101ULL) >> 56);
}
template <bool Hardware>
inline int popCount(Bitboard b) {
    if constexpr (Hardware) return popCountHardware(b);
    else return popCountSoftware(b);
}

// Search scores.
constexpr int MateScore = 32760;
constexpr int MateBound = 30000;  // scores beyond +-MateBound are mate scores
