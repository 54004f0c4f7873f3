// The king-and-pawn-against-king table, solved by retrograde analysis when the
// engine is built (generators/table_writer.cpp); the engine reads the result.
// All Black king squares of one (pawn, White king) pair are handled at once as a
// bitboard. Passes repeat until no entry changes; an entry never shown to be won
// (a static draw, or one White cannot force) is not won. Any order of passes
// reaches the same table, since won entries only ever get added.
#include <cstring>

#include "eval/endgame.h"
#include "eval/endgame_geometry.h"

namespace {

using KpkTable = uint64_t[2][64][64];

// The squares next to some square of b.
inline Bitboard kingDilate(Bitboard b) {
    constexpr Bitboard NotFileA = ~FileABits, NotFileH = ~(FileABits << 7);
    const Bitboard sideways = ((b << 1) & NotFileA) | ((b >> 1) & NotFileH);
    const Bitboard row = b | sideways;
    return sideways | (row << 8) | (row >> 8);
}

// White to move, pawn on p, White king on w: the Black king squares against
// which some move reaches a won position.
Bitboard whiteToMoveWins(const KpkTable& table, int p, int w) {
    Bitboard wins = 0;
    // King steps, never onto the pawn nor next to the Black king.
    for (Bitboard steps = kingSteps[w] & ~squareBit(p); steps;) {
        const int t = popLowest(steps);
        wins |= table[1][p][t] & ~kingSteps[t];
    }
    const int front = p + 8;
    if (front != w) {
        Bitboard pushes;
        if (rankOf(front) == 7) {
            // Promotion wins unless the Black king can take the new queen.
            pushes = (kingSteps[w] & squareBit(front)) ? ~Bitboard(0) : ~kingSteps[front];
        } else {
            pushes = table[1][front][w];
            if (rankOf(p) == 1 && front + 8 != w) pushes |= table[1][front + 8][w];
        }
        wins |= pushes & ~squareBit(front);  // a Black king in front blocks the pawn
    }
    // A Black king attacked by the pawn with White to move is no position.
    return wins & ~whitePawnSteps[p] & ~squareBit(p) & ~squareBit(w);
}

// Black to move: the Black king squares from which every legal step reaches a
// won position (and some step exists).
Bitboard blackToMoveWins(const KpkTable& table, int p, int w) {
    const Bitboard pawnGuard = whitePawnSteps[p];
    // Where the Black king may step; the undefended pawn is such a square, and
    // taking it is never a White win.
    const Bitboard safe = ~kingSteps[w] & ~pawnGuard & ~squareBit(w);
    const Bitboard escapes = safe & ~table[0][p][w];
    Bitboard wins = kingDilate(safe) & ~kingDilate(escapes) & ~squareBit(p) & ~squareBit(w);
    if (!(kingSteps[w] & squareBit(p))) wins &= ~pawnGuard;  // in check from an undefended pawn
    return wins;
}

}  // namespace

void solveKpk(uint64_t (&table)[2][64][64]) {
    std::memset(table, 0, sizeof(table));
    for (bool changed = true; changed;) {
        changed = false;
        for (int p = 8; p < 56; ++p)
            for (int w = 0; w < 64; ++w) {
                if (w == p) continue;
                const Bitboard white = whiteToMoveWins(table, p, w);
                const Bitboard black = blackToMoveWins(table, p, w);
                changed |= white != table[0][p][w] || black != table[1][p][w];
                table[0][p][w] = white;
                table[1][p][w] = black;
            }
    }
}
