// The board's fixed tables (geometry masks, per-file and per-rank sets, hash
// keys, capture scores, FEN letters) as one value, computed by the compiler:
// board/tables.cpp defines the engine's tables from it, and a test computes it
// again at run time and compares.
#pragma once

#include <array>
#include <cstdint>

#include "board/tables.h"

struct BoardTables {
    SquareBoards kingAttacks, knightAttacks, distanceTwo, knightTwoStep;
    std::array<SquareBoards, 2> pawnAttackTable, frontSpan, adjacentFilesAhead;
    SquareBoards orthoLines, diagLines, queenLines, centreDiagonal;
    SquareBoards bishopMask, rookMask;
    std::array<SquareBoards, 64> between, line;

    FileBoards ranksAbove, ranksBelow, filesRight, filesLeft, adjacentFiles;
    std::array<FileBoards, 3> shelterFiles;

    uint64_t sideKey;
    std::array<uint64_t, 8> epKey;
    std::array<uint64_t, 16> castleKey;
    std::array<std::array<uint64_t, 64>, 16> pieceSquareKey;

    std::array<std::array<int32_t, 16>, 16> captureScore;  // [attacker][victim]
    std::array<uint8_t, 256> fenLetters;
};

namespace board_build {

constexpr Bitboard FileA = 0x0101010101010101ULL;
constexpr Bitboard Rank1 = 0xFFULL;
constexpr int distance(int a, int b) { return a > b ? a - b : b - a; }
constexpr int sign(int x) { return (x > 0) - (x < 0); }

constexpr void buildGeometry(BoardTables& t) {
    // The two diagonals of a square, kept apart for centreDiagonal.
    SquareBoards mainDiagonal{};  // same rank - file (a1-h8 direction)
    SquareBoards antiDiagonal{};  // same rank + file (a8-h1 direction)
    for (int s = 0; s < 64; ++s) {
        for (int t2 = 0; t2 < 64; ++t2) {
            if (s == t2) continue;
            const int fs = fileOf(s), rs = rankOf(s), ft = fileOf(t2), rt = rankOf(t2);
            const int df = distance(ft, fs), dr = distance(rt, rs);
            const Bitboard bit = squareBit(t2);
            if (df == 0 || dr == 0) t.orthoLines[s] |= bit;
            if (rt - ft == rs - fs) mainDiagonal[s] |= bit;
            if (rt + ft == rs + fs) antiDiagonal[s] |= bit;
            if (df <= 2 && dr <= 2) {
                t.distanceTwo[s] |= bit;
                if (df <= 1 && dr <= 1) t.kingAttacks[s] |= bit;
                if (df + dr == 3) t.knightAttacks[s] |= bit;
            }
            if (df == 1) {
                if (rt >= rs) {
                    t.adjacentFilesAhead[White][s] |= bit;
                    if (rt == rs + 1) t.pawnAttackTable[White][s] |= bit;
                }
                if (rt <= rs) {
                    t.adjacentFilesAhead[Black][s] |= bit;
                    if (rt == rs - 1) t.pawnAttackTable[Black][s] |= bit;
                }
            } else if (df == 0) {
                if (rt > rs) t.frontSpan[White][s] |= bit;
                else t.frontSpan[Black][s] |= bit;
            }
        }
    }

    for (int s = 0; s < 64; ++s) {
        const int f = fileOf(s), r = rankOf(s);
        t.diagLines[s] = mainDiagonal[s] | antiDiagonal[s];
        t.queenLines[s] = t.orthoLines[s] | t.diagLines[s];
        t.bishopMask[s] = t.diagLines[s] & 0x007E7E7E7E7E7E00ULL;
        Bitboard edges = 0;
        if (f != 0) edges |= FileA;
        if (f != 7) edges |= FileA << 7;
        if (r != 0) edges |= Rank1;
        if (r != 7) edges |= Rank1 << 56;
        t.rookMask[s] = t.orthoLines[s] & ~edges;
        for (int t2 = 0; t2 < 64; ++t2)
            if (t.knightAttacks[t2] & t.knightAttacks[s]) t.knightTwoStep[s] |= squareBit(t2);
        const bool lowQuarter = f <= 3 && r <= 3, highQuarter = f >= 4 && r >= 4;
        t.centreDiagonal[s] = (lowQuarter || highQuarter) ? mainDiagonal[s] : antiDiagonal[s];
    }

    for (int s = 0; s < 64; ++s) {
        for (Bitboard targets = t.queenLines[s]; targets;) {
            const int t2 = popLowest(targets);
            const int step = sign(rankOf(t2) - rankOf(s)) * 8 + sign(fileOf(t2) - fileOf(s));
            for (int x = s + step; x != t2; x += step) t.between[s][t2] |= squareBit(x);
            if (t.diagLines[s] & squareBit(t2)) t.line[s][t2] = t.diagLines[s] & t.diagLines[t2];
            else t.line[s][t2] = t.orthoLines[s] & t.orthoLines[t2];
        }
    }
}

constexpr void buildFileRank(BoardTables& t) {
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            if (j > i) t.ranksAbove[i] |= Rank1 << (8 * j), t.filesRight[i] |= FileA << j;
            if (j < i) t.ranksBelow[i] |= Rank1 << (8 * j), t.filesLeft[i] |= FileA << j;
        }
        if (i > 0) t.adjacentFiles[i] |= FileA << (i - 1);
        if (i < 7) t.adjacentFiles[i] |= FileA << (i + 1);
    }
    // Group 0 towards the nearer edge, 1 the king's file (or its neighbour at
    // the edge), 2 towards the centre.
    for (int f = 0; f < 8; ++f) {
        int files[3] = {};
        if (f == 0) files[0] = 0, files[1] = 1, files[2] = 2;
        else if (f == 7) files[0] = 7, files[1] = 6, files[2] = 5;
        else if (f <= 3) files[0] = f - 1, files[1] = f, files[2] = f + 1;
        else files[0] = f + 1, files[1] = f, files[2] = f - 1;
        for (int g = 0; g < 3; ++g) t.shelterFiles[g][f] = FileA << files[g];
    }
}

// Four steps of a 64-bit linear congruential generator; bits 32-47 of each
// step, the first step's bits the most significant.
constexpr uint64_t nextKey(uint64_t& state) {
    uint64_t key = 0;
    for (int i = 0; i < 4; ++i) {
        state = state * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
        key = (key << 16) | ((state >> 32) & 0xFFFF);
    }
    return key;
}

// Drawn from a fixed-seed generator, so that every process and every run of
// the engine uses the same keys without exchanging them; the drawing order
// fixes every key.
constexpr void buildHashKeys(BoardTables& t) {
    uint64_t state = 1;
    t.sideKey = nextKey(state);
    for (auto& k : t.epKey) k = nextKey(state);
    for (auto& k : t.castleKey) k = nextKey(state);
    for (auto& piece : t.pieceSquareKey)
        for (auto& k : piece) k = nextKey(state);
}

constexpr void buildCaptureScores(BoardTables& t) {
    // Most valuable victim first, then the cheapest attacker; a legal king capture
    // is never answered, so the king counts as the cheapest attacker of all.
    constexpr uint32_t victimValue[16] = {0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5};
    constexpr uint32_t attackerBonus[16] = {0, 0, 6, 6, 5, 5, 4, 4, 4, 4, 3, 3, 2, 2, 7, 7};
    for (int a = 0; a < 16; ++a)
        for (int v = 0; v < 16; ++v)
            t.captureScore[a][v] = static_cast<int32_t>(((victimValue[v] * 8) | attackerBonus[a]) << 24);
}

constexpr void buildFenLetters(BoardTables& t) {
    // Bishops read as light-squared; the FEN reader adds 2 on a dark square.
    constexpr struct {
        char letter;
        uint8_t code;
    } letters[] = {{'P', WhitePawn},        {'N', WhiteKnight}, {'B', WhiteLightBishop}, {'R', WhiteRook},
                   {'Q', WhiteQueen},       {'K', WhiteKing},   {'p', BlackPawn},        {'n', BlackKnight},
                   {'b', BlackLightBishop}, {'r', BlackRook},   {'q', BlackQueen},       {'k', BlackKing}};
    for (const auto& l : letters) t.fenLetters[static_cast<unsigned char>(l.letter)] = l.code;
}

}  // namespace board_build

constexpr BoardTables buildBoardTables() {
    BoardTables t{};
    board_build::buildGeometry(t);
    board_build::buildFileRank(t);
    board_build::buildHashKeys(t);
    board_build::buildCaptureScores(t);
    board_build::buildFenLetters(t);
    return t;
}
