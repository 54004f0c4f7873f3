// Small compile-time board geometry for the endgame code, so that the KPK table
// and the specialists depend on nothing built at start-up.
#pragma once

#include <array>

#include "board/types.h"

namespace endgame_detail {

constexpr Bitboard stepsFrom(int s, const int (*offsets)[2], int count) {
    Bitboard b = 0;
    for (int i = 0; i < count; ++i) {
        const int f = fileOf(s) + offsets[i][0], r = rankOf(s) + offsets[i][1];
        if (f >= 0 && f < 8 && r >= 0 && r < 8) b |= squareBit(makeSquare(f, r));
    }
    return b;
}

constexpr int KingOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr int KnightOffsets[8][2] = {{-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {-2, 1}, {-1, 2}, {1, 2}, {2, 1}};
constexpr int WhitePawnOffsets[2][2] = {{-1, 1}, {1, 1}};
constexpr int BlackPawnOffsets[2][2] = {{-1, -1}, {1, -1}};

template <int N>
constexpr std::array<Bitboard, 64> stepTable(const int (&offsets)[N][2]) {
    std::array<Bitboard, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = stepsFrom(s, offsets, N);
    return t;
}

}  // namespace endgame_detail

inline constexpr std::array<Bitboard, 64> kingSteps = endgame_detail::stepTable(endgame_detail::KingOffsets);
inline constexpr std::array<Bitboard, 64> knightSteps = endgame_detail::stepTable(endgame_detail::KnightOffsets);
// Squares a White (Black) pawn on s attacks.
inline constexpr std::array<Bitboard, 64> whitePawnSteps = endgame_detail::stepTable(endgame_detail::WhitePawnOffsets);
inline constexpr std::array<Bitboard, 64> blackPawnSteps = endgame_detail::stepTable(endgame_detail::BlackPawnOffsets);

constexpr Bitboard FileABits = 0x0101010101010101ULL;
constexpr Bitboard LightSquareBits = 0x55AA55AA55AA55AAULL;
constexpr Bitboard DarkSquareBits = ~LightSquareBits;

constexpr Bitboard fileBits(int f) { return FileABits << f; }
constexpr Bitboard rankBits(int r) { return Bitboard(0xFF) << (8 * r); }
// Whole ranks strictly above / below rank r.
constexpr Bitboard ranksAboveBits(int r) { return r >= 7 ? 0 : ~Bitboard(0) << (8 * (r + 1)); }
constexpr Bitboard ranksBelowBits(int r) { return r <= 0 ? 0 : ~Bitboard(0) >> (8 * (8 - r)); }
constexpr Bitboard adjacentFileBits(int f) {
    return (f > 0 ? fileBits(f - 1) : 0) | (f < 7 ? fileBits(f + 1) : 0);
}
// Squares ahead of s on its file, towards rank 8, and behind it, towards rank 1.
constexpr Bitboard aheadOnFile(int s) { return fileBits(fileOf(s)) & ranksAboveBits(rankOf(s)); }
constexpr Bitboard behindOnFile(int s) { return fileBits(fileOf(s)) & ranksBelowBits(rankOf(s)); }
constexpr int kingDistance(int a, int b) {
    const int df = fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
    const int dr = rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
    return df > dr ? df : dr;
}

// The squares strictly between a and b when they share a rank, file or
// diagonal; otherwise none.
constexpr Bitboard betweenBits(int a, int b) {
    const int df = fileOf(b) - fileOf(a), dr = rankOf(b) - rankOf(a);
    if (a == b || (df != 0 && dr != 0 && df != dr && df != -dr)) return 0;
    const int offset = 8 * ((dr > 0) - (dr < 0)) + ((df > 0) - (df < 0));
    Bitboard squares = 0;
    for (int s = a + offset; s != b; s += offset) squares |= squareBit(s);
    return squares;
}

// The board rotated by 180 degrees: square s becomes 63 - s.
inline Bitboard rotate180(Bitboard b) {
    b = __builtin_bswap64(b);
    b = ((b >> 1) & 0x5555555555555555ULL) | ((b & 0x5555555555555555ULL) << 1);
    b = ((b >> 2) & 0x3333333333333333ULL) | ((b & 0x3333333333333333ULL) << 2);
    return ((b >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((b & 0x0F0F0F0F0F0F0F0FULL) << 4);
}
