// Geometry masks, per-file and per-rank tables, capture scores and FEN letters.
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "board/tables_build.h"

Bitboard fileMask[8] = {
    0x0101010101010101ULL << 0, 0x0101010101010101ULL << 1, 0x0101010101010101ULL << 2,
    0x0101010101010101ULL << 3, 0x0101010101010101ULL << 4, 0x0101010101010101ULL << 5,
    0x0101010101010101ULL << 6, 0x0101010101010101ULL << 7};
Bitboard rankMask[8] = {0xFFULL << 0,  0xFFULL << 8,  0xFFULL << 16, 0xFFULL << 24,
                        0xFFULL << 32, 0xFFULL << 40, 0xFFULL << 48, 0xFFULL << 56};

Bitboard bishopMask[64];
Bitboard rookMask[64];
Bitboard kingAttacks[64];
Bitboard knightAttacks[64];
Bitboard distanceTwo[64];
Bitboard knightTwoStep[64];
Bitboard pawnAttackTable[2][64];
Bitboard frontSpan[2][64];
Bitboard adjacentFilesAhead[2][64];
Bitboard orthoLines[64];
Bitboard diagLines[64];
Bitboard queenLines[64];
Bitboard centreDiagonal[64];
Bitboard between[64][64];
Bitboard line[64][64];

Bitboard ranksAbove[8];
Bitboard ranksBelow[8];
Bitboard filesRight[8];
Bitboard filesLeft[8];
Bitboard adjacentFiles[8];
Bitboard shelterFiles[3][8];

int32_t captureScore[16][16];
uint8_t fenLetters[256];

namespace {

// The two diagonals of a square, kept apart for centreDiagonal.
Bitboard mainDiagonal[64];  // same rank - file (a1-h8 direction)
Bitboard antiDiagonal[64];  // same rank + file (a8-h1 direction)

int sign(int x) { return (x > 0) - (x < 0); }

}  // namespace

void buildGeometryTables() {
    std::memset(mainDiagonal, 0, sizeof mainDiagonal);
    std::memset(antiDiagonal, 0, sizeof antiDiagonal);
    for (int s = 0; s < 64; ++s) {
        for (int t = 0; t < 64; ++t) {
            if (s == t) continue;
            const int fs = fileOf(s), rs = rankOf(s), ft = fileOf(t), rt = rankOf(t);
            const int df = std::abs(ft - fs), dr = std::abs(rt - rs);
            const Bitboard bit = squareBit(t);
            if (df == 0 || dr == 0) orthoLines[s] |= bit;
            if (rt - ft == rs - fs) mainDiagonal[s] |= bit;
            if (rt + ft == rs + fs) antiDiagonal[s] |= bit;
            if (df <= 2 && dr <= 2) {
                distanceTwo[s] |= bit;
                if (df <= 1 && dr <= 1) kingAttacks[s] |= bit;
                if (df + dr == 3) knightAttacks[s] |= bit;
            }
            if (df == 1) {
                if (rt >= rs) {
                    adjacentFilesAhead[White][s] |= bit;
                    if (rt == rs + 1) pawnAttackTable[White][s] |= bit;
                }
                if (rt <= rs) {
                    adjacentFilesAhead[Black][s] |= bit;
                    if (rt == rs - 1) pawnAttackTable[Black][s] |= bit;
                }
            } else if (df == 0) {
                if (rt > rs) frontSpan[White][s] |= bit;
                else frontSpan[Black][s] |= bit;
            }
        }
    }

    for (int s = 0; s < 64; ++s) {
        const int f = fileOf(s), r = rankOf(s);
        diagLines[s] = mainDiagonal[s] | antiDiagonal[s];
        queenLines[s] = orthoLines[s] | diagLines[s];
        bishopMask[s] = diagLines[s] & 0x007E7E7E7E7E7E00ULL;
        Bitboard edges = 0;
        if (f != 0) edges |= fileMask[0];
        if (f != 7) edges |= fileMask[7];
        if (r != 0) edges |= rankMask[0];
        if (r != 7) edges |= rankMask[7];
        rookMask[s] = orthoLines[s] & ~edges;
        for (int t = 0; t < 64; ++t)
            if (knightAttacks[t] & knightAttacks[s]) knightTwoStep[s] |= squareBit(t);
        const bool lowQuarter = f <= 3 && r <= 3, highQuarter = f >= 4 && r >= 4;
        centreDiagonal[s] = (lowQuarter || highQuarter) ? mainDiagonal[s] : antiDiagonal[s];
    }

    for (int s = 0; s < 64; ++s) {
        for (Bitboard targets = queenLines[s]; targets;) {
            const int t = popLowest(targets);
            const int step = sign(rankOf(t) - rankOf(s)) * 8 + sign(fileOf(t) - fileOf(s));
            for (int x = s + step; x != t; x += step) between[s][t] |= squareBit(x);
            if (diagLines[s] & squareBit(t)) line[s][t] = diagLines[s] & diagLines[t];
            else line[s][t] = orthoLines[s] & orthoLines[t];
        }
    }
}

void buildFileRankTables() {
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            if (j > i) ranksAbove[i] |= rankMask[j], filesRight[i] |= fileMask[j];
            if (j < i) ranksBelow[i] |= rankMask[j], filesLeft[i] |= fileMask[j];
        }
        if (i > 0) adjacentFiles[i] |= fileMask[i - 1];
        if (i < 7) adjacentFiles[i] |= fileMask[i + 1];
    }
    // Group 0 towards the nearer edge, 1 the king's file (or its neighbour at
    // the edge), 2 towards the centre.
    for (int f = 0; f < 8; ++f) {
        int files[3];
        if (f == 0) files[0] = 0, files[1] = 1, files[2] = 2;
        else if (f == 7) files[0] = 7, files[1] = 6, files[2] = 5;
        else if (f <= 3) files[0] = f - 1, files[1] = f, files[2] = f + 1;
        else files[0] = f + 1, files[1] = f, files[2] = f - 1;
        for (int g = 0; g < 3; ++g) shelterFiles[g][f] = fileMask[files[g]];
    }
}

void buildCaptureScores() {
    // Most valuable victim first, then the cheapest attacker; a legal king capture
    // is never answered, so the king counts as the cheapest attacker of all.
    static constexpr uint32_t victimValue[16] = {0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5};
    static constexpr uint32_t attackerBonus[16] = {0, 0, 6, 6, 5, 5, 4, 4, 4, 4, 3, 3, 2, 2, 7, 7};
    for (int a = 0; a < 16; ++a)
        for (int v = 0; v < 16; ++v)
            captureScore[a][v] = static_cast<int32_t>(((victimValue[v] * 8) | attackerBonus[a]) << 24);
}

void buildFenLetters() {
    std::memset(fenLetters, 0, sizeof fenLetters);
    // Bishops read as light-squared; the FEN reader adds 2 on a dark square.
    static constexpr struct { char letter; uint8_t code; } letters[] = {
        {'P', WhitePawn}, {'N', WhiteKnight}, {'B', WhiteLightBishop}, {'R', WhiteRook},
        {'Q', WhiteQueen}, {'K', WhiteKing}, {'p', BlackPawn}, {'n', BlackKnight},
        {'b', BlackLightBishop}, {'r', BlackRook}, {'q', BlackQueen}, {'k', BlackKing}};
    for (const auto& l : letters) fenLetters[static_cast<unsigned char>(l.letter)] = l.code;
}
