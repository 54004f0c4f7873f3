// The material table: one precomputed entry (balance, phase, scale factors,
// specialist flags) for every combination of piece counts, computed when the
// engine is built and compiled in.
#pragma once

#include <cstdint>

#include "board/position.h"

// 8 bytes, little-endian: the build writes the table in this layout.
struct MaterialEntry {
    int16_t materialScore;  // White's point of view, phase-interpolated, multiplier applied
    uint8_t whiteScale;     // 0..15, applied as x/15 when the evaluation favours White
    uint8_t blackScale;     // 0..15, applied when it is 0 or favours Black
    uint8_t phase;          // 0..32 (32 = full material)
    uint8_t whitePieces;    // White knights, bishops, rooks and queens
    uint8_t blackPieces;
    uint8_t flags;
};
static_assert(sizeof(MaterialEntry) == 8, "the compiled-in table is 8 bytes an entry");

constexpr uint8_t WhiteSpecialist = 0x01;  // White has at most one piece, or Black none
constexpr uint8_t BlackSpecialist = 0x02;
constexpr uint8_t WhiteLoneBishop = 0x04;  // White has no knight, rook or queen and at most one bishop
constexpr uint8_t BlackLoneBishop = 0x08;
constexpr uint8_t WhiteNoMajor = 0x10;
constexpr uint8_t BlackNoMajor = 0x20;
constexpr uint8_t WhiteNoMinor = 0x40;
constexpr uint8_t BlackNoMinor = 0x80;

constexpr uint32_t MaterialEntryCount = 944784;

// Added to materialIndex for each piece on the board, by piece code: a
// mixed-radix number (queens, rooks, bishops by square colour, knights, pawns).
inline constexpr uint32_t MaterialIncrement[16] = {
    0, 0, 11664, 104976, 1296, 3888, 81, 162, 324, 648, 9, 27, 1, 3, 0, 0};

// Every entry, as the build computed it. Read-only data of the program file:
// the engine's processes share its pages and no start computes or maps it.
// C linkage: the data is defined by name in assembly (eval/material_table.cpp).
extern "C" const MaterialEntry materialTable[MaterialEntryCount];

// Computes every entry into table (MaterialEntryCount of them), material
// corrections included: what the build compiles in, and what the tests compare
// the compiled-in table with.
void computeMaterialTable(MaterialEntry* table);

// The entry of a material index, or nullptr when a count is out of the table's
// range (bit 30 set) and the evaluation must count material itself.
inline const MaterialEntry* lookupMaterial(uint32_t materialIndex) {
    if (materialIndex >= MaterialEntryCount) return nullptr;  // also every index with bit 30
    return materialTable + materialIndex;
}

// Piece counts of one side, as the table's construction and the tests use them.
struct MaterialCounts {
    int pawns, knights, lightBishops, darkBishops, rooks, queens;
};
constexpr uint32_t materialIndexOf(const MaterialCounts& white, const MaterialCounts& black) {
    return white.queens * MaterialIncrement[WhiteQueen] + black.queens * MaterialIncrement[BlackQueen] +
           white.rooks * MaterialIncrement[WhiteRook] + black.rooks * MaterialIncrement[BlackRook] +
           white.lightBishops * MaterialIncrement[WhiteLightBishop] +
           black.lightBishops * MaterialIncrement[BlackLightBishop] +
           white.darkBishops * MaterialIncrement[WhiteDarkBishop] +
           black.darkBishops * MaterialIncrement[BlackDarkBishop] + white.knights * MaterialIncrement[WhiteKnight] +
           black.knights * MaterialIncrement[BlackKnight] + white.pawns * MaterialIncrement[WhitePawn] +
           black.pawns * MaterialIncrement[BlackPawn];
}

// One per-configuration correction of materialScore.
struct MaterialCorrection {
    uint32_t index;
    int32_t correction;  // the low 16 bits are added
};
extern const MaterialCorrection MaterialCorrections[];
extern const int MaterialCorrectionCount;
