// Evaluation weights: the piece-square table built at start-up and every constant
// table that the pawn structure and the evaluation driver index.
// Values are White's; Black uses the same table at its relative rank and subtracts.
#pragma once

#include "eval/packed_score.h"

// [piece code][square]; codes 0 and 1 stay zero, Black entries are negative.
extern PackedScore PieceSquare[16][64];

// Fills PieceSquare from the coefficient tables below (once per process).
void buildPieceSquareTable();

// Piece-square features.
inline constexpr int CentreDistance[8] = {3, 2, 1, 0, 0, 1, 2, 3};
inline constexpr int RankOffset[8] = {-3, -2, -1, 0, 1, 2, 3, 4};

// Coefficients per piece (pawn, knight, bishop, rook, queen) and half (mg, eg),
// for the features a², a, b², b, D2, D, o², o and the constant K.
constexpr int PieceSquareFeatures = 9;
inline constexpr int PieceSquareCoefficients[5][2][PieceSquareFeatures] = {
    {{-30, -71, -40, -46, -11, -22, -65, 152, 146}, {15, -119, 80, 33, -18, -171, 52, 209, -526}},
    {{-169, -185, -197, -109, 113, -13, -221, 151, -94}, {-192, -45, -140, -65, -32, 151, -80, 238, 60}},
    {{-103, -25, -161, -121, 93, -13, -125, -89, 272}, {-86, -73, -43, 12, 13, -32, -93, 200, 731}},
    {{-64, -29, -9, 9, -61, 34, 91, -31, -248}, {-7, -14, -98, -148, 14, -5, 10, 127, 193}},
    {{-110, -35, -25, -8, -66, 3, -15, -37, 1921}, {-140, 18, -77, -316, 39, 179, -105, 451, 1960}},
};

inline constexpr int KingRankMg[8] = {4, 1, -2, -5, -10, -15, -25, -35};
inline constexpr int KingFileMg[8] = {40, 45, 15, -5, -5, 15, 45, 40};
inline constexpr int KingDiagonalEg[8] = {2, 0, -2, -5, -8, -12, -20, -30};
inline constexpr int KingRankEg[8] = {-30, -5, 0, 5, 10, 5, 0, -10};
inline constexpr int KingFileEg[8] = {-15, 0, 10, 15, 15, 10, 0, -15};

// Pin weights, by the slider's row and the piece standing alone between it and
// the enemy king. The piece index is its code as seen from the slider's side:
// the code itself for a White slider, code ^ 1 for a Black one, so even = own.
constexpr int PinBishop = 0;
constexpr int PinRook = 1;
constexpr int PinQueenDiagonal = 2;
constexpr int PinQueenLine = 3;
inline constexpr PackedScore PinWeight[4][16] = {
    // -, -, own P, enemy P, own N, enemy N, own B(l), enemy B(l), own B(d), enemy B(d),
    // own R, enemy R, own Q, enemy Q, own K, enemy K
    {0, 0, makeScore(3, 5), makeScore(2, 5), makeScore(3, 5), makeScore(2, 5), 0, 0, 0, 0,
     makeScore(3, 5), makeScore(15, 25), 0, makeScore(10, 20), makeScore(3, 5), 0},
    {0, 0, 0, makeScore(2, 5), makeScore(3, 5), makeScore(2, 5), makeScore(3, 5), makeScore(2, 5),
     makeScore(3, 5), makeScore(2, 5), 0, 0, 0, makeScore(10, 20), makeScore(3, 5), 0},
    {0, 0, makeScore(1, 2), 0, makeScore(2, 4), makeScore(2, 5), 0, 0, 0, 0,
     makeScore(2, 4), makeScore(2, 5), 0, 0, makeScore(2, 4), 0},
    {0, 0, 0, 0, makeScore(2, 4), makeScore(2, 5), makeScore(2, 4), makeScore(2, 5),
     makeScore(2, 4), makeScore(2, 5), 0, 0, 0, 0, makeScore(2, 4), 0},
};

// King attack scale by attack count; counts above 15 use the last entry.
inline constexpr int KingAttackScale[16] = {0, 1, 4, 9, 16, 25, 36, 49, 50, 50, 50, 50, 50, 50, 50, 50};

// Passed-pawn extras of the evaluation driver, by relative rank.
inline constexpr PackedScore PassedFreeSquare[8] = {
    0, 0, 0, makeScore(1, 2), makeScore(2, 3), makeScore(3, 5), makeScore(5, 10), 0};
inline constexpr PackedScore PassedNoOwnBlocker[8] = {0, 0, 0, 0, 0, makeScore(3, 5), makeScore(5, 10), 0};
inline constexpr PackedScore PassedNoEnemyBlocker[8] = {
    0, 0, 0, 0, makeScore(5, 10), makeScore(15, 30), makeScore(25, 50), 0};
inline constexpr PackedScore PassedSafePath[8] = {
    0, 0, 0, 0, makeScore(5, 10), makeScore(10, 20), makeScore(20, 40), 0};
inline constexpr PackedScore PassedQueenRace[8] = {
    0, 0, 0, makeScore(5, 5), makeScore(10, 10), makeScore(20, 20), makeScore(40, 40), 0};

// Pawn-structure tables, by relative rank.
inline constexpr PackedScore PassedBase[8] = {
    0, 0, 0, makeScore(10, 10), makeScore(20, 25), makeScore(40, 50), makeScore(60, 75), 0};
inline constexpr PackedScore PassedSupported[8] = {
    0, 0, 0, 0, makeScore(5, 10), makeScore(10, 15), makeScore(15, 25), 0};
inline constexpr PackedScore PassedOutside[8] = {
    0, 0, 0, 0, makeScore(2, 5), makeScore(5, 10), makeScore(10, 20), 0};
inline constexpr PackedScore PassedConnected[8] = {
    0, 0, 0, 0, makeScore(5, 10), makeScore(10, 15), makeScore(20, 30), 0};
inline constexpr PackedScore UnopposedPawn[8] = {
    0, 0, 0, makeScore(5, 5), makeScore(10, 12), makeScore(20, 25), 0, 0};
// Endgame factors of the king distances to the square in front of a passed pawn.
inline constexpr int PassedOwnKingDistance[8] = {0, 0, 0, 1, 2, 3, 5, 0};
inline constexpr int PassedEnemyKingDistance[8] = {0, 0, 0, 2, 4, 6, 10, 0};

// Shelter and storm (king danger, middlegame only), by the relative rank of the
// nearest own (shelter) or enemy (storm) pawn on the file, 0 = no such pawn.
inline constexpr int ShelterEdgeFile[8] = {30, 0, 5, 15, 20, 25, 25, 25};
inline constexpr int ShelterKingFile[8] = {55, 0, 15, 40, 50, 55, 55, 55};
inline constexpr int ShelterCentreFile[8] = {30, 0, 10, 20, 25, 30, 30, 30};
inline constexpr int StormEdgeFile[8] = {5, 0, 35, 15, 5, 0, 0, 0};
inline constexpr int StormKingFile[8] = {10, 0, 50, 20, 10, 0, 0, 0};
inline constexpr int StormCentreFile[8] = {10, 0, 50, 20, 10, 0, 0, 0};
// [king's distance from the edge, min(file, 7 - file)][relative rank of the pawn on its long diagonal]
inline constexpr int ShelterDiagonal[4][8] = {
    {10, 0, 2, 4, 6, 8, 10, 10},
    {8, 0, 2, 4, 6, 7, 8, 8},
    {6, 0, 2, 3, 4, 5, 6, 6},
    {4, 0, 1, 2, 3, 4, 4, 4},
};

// Weight of a pawn's square when counting pawns on light and dark squares (a1 first).
inline constexpr int PawnSquareWeight[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 2, 2, 2, 2, 1, 1,
    1, 2, 3, 3, 3, 3, 2, 1,
    1, 2, 3, 5, 5, 3, 2, 1,
    1, 2, 3, 5, 5, 3, 2, 1,
    1, 2, 3, 3, 3, 3, 2, 1,
    1, 1, 2, 2, 2, 2, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0,
};

// Draw factors by the number of files where only this side has pawns, and by
// the number of files where this side has pawns.
inline constexpr int DrawFreeFiles[9] = {5, 4, 3, 2, 1, 0, 0, 0, 0};
inline constexpr int DrawPawnFiles[9] = {7, 6, 5, 4, 3, 2, 1, 0, 0};
