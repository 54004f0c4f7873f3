// Per-configuration corrections of the material balance, each listed with its
// colour-mirrored partner carrying the negated value.
#include "eval/material_table.h"

namespace {

// Counts: pawns, knights, light bishops, dark bishops, rooks, queens.
constexpr MaterialCounts Knight = {0, 1, 0, 0, 0, 0};
constexpr MaterialCounts KnightTwoPawns = {2, 1, 0, 0, 0, 0};
constexpr MaterialCounts LightBishop = {0, 0, 1, 0, 0, 0};
constexpr MaterialCounts DarkBishop = {0, 0, 0, 1, 0, 0};
constexpr MaterialCounts LightBishopKnightPawn = {1, 1, 1, 0, 0, 0};
constexpr MaterialCounts DarkBishopKnightPawn = {1, 1, 0, 1, 0, 0};
constexpr MaterialCounts LightBishopPawn = {1, 0, 1, 0, 0, 0};
constexpr MaterialCounts DarkBishopPawn = {1, 0, 0, 1, 0, 0};
constexpr MaterialCounts Rook = {0, 0, 0, 0, 1, 0};
constexpr MaterialCounts RookPawn = {1, 0, 0, 0, 1, 0};
constexpr MaterialCounts Queen = {0, 0, 0, 0, 0, 1};
constexpr MaterialCounts QueenPawn = {1, 0, 0, 0, 0, 1};

}  // namespace

const MaterialCorrection MaterialCorrections[] = {
    {materialIndexOf(Knight, KnightTwoPawns), 47},
    {materialIndexOf(KnightTwoPawns, Knight), -47},
    // A lone bishop against bishop, knight and pawn holds when the bishops differ in colour.
    {materialIndexOf(LightBishop, DarkBishopKnightPawn), 120},
    {materialIndexOf(DarkBishopKnightPawn, LightBishop), -120},
    {materialIndexOf(DarkBishop, LightBishopKnightPawn), 120},
    {materialIndexOf(LightBishopKnightPawn, DarkBishop), -120},
    {materialIndexOf(RookPawn, Queen), 120},
    {materialIndexOf(Queen, RookPawn), -120},
    {materialIndexOf(LightBishopPawn, RookPawn), 88},
    {materialIndexOf(RookPawn, LightBishopPawn), -88},
    {materialIndexOf(DarkBishopPawn, RookPawn), 88},
    {materialIndexOf(RookPawn, DarkBishopPawn), -88},
    {materialIndexOf(Queen, QueenPawn), 38},
    {materialIndexOf(QueenPawn, Queen), -38},
    {materialIndexOf(RookPawn, Rook), 13},
    {materialIndexOf(Rook, RookPawn), -13},
};

const int MaterialCorrectionCount = sizeof(MaterialCorrections) / sizeof(MaterialCorrections[0]);
