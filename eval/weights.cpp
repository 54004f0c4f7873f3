// Builds the piece-square table from its centre, diagonal and rank features.
#include "eval/weights.h"

#include <cstdlib>
#include <cstring>

#include "board/types.h"

// White's entries are weighted sums of a square's centre, diagonal and rank features, except the
// king's, which come from its own rank, file and diagonal tables. Black's are the white ones
// negated on the rank-flipped square.
PackedScore PieceSquare[16][64];

namespace {

// The column of PieceSquareCoefficients of each white piece code, -1 for none.
constexpr int CoefficientColumn[16] = {-1, -1, 0, -1, 1, -1, 2, -1, 2, -1, 3, -1, 4, -1, -1, -1};

int featureSum(const int* coefficients, const int* features) {
    int sum = 0;
    for (int i = 0; i < PieceSquareFeatures; ++i) sum += coefficients[i] * features[i];
    // Coefficients are hundredths; the division truncates towards zero, so -150 gives -1.
    return sum / 100;
}

}  // namespace

void buildPieceSquareTable() {
    std::memset(PieceSquare, 0, sizeof(PieceSquare));
    for (int s = 0; s < 64; ++s) {
        const int f = fileOf(s), r = rankOf(s);
        const int a = CentreDistance[f], b = CentreDistance[r];
        const int d1 = CentreDistance[std::abs(f - r)], d2 = CentreDistance[std::abs(f + r - 7)];
        const int o = RankOffset[r];
        // The order must match the columns of PieceSquareCoefficients, with the 1 multiplying K.
        const int features[PieceSquareFeatures] = {a * a, a, b * b, b, d1 * d1 + d2 * d2, d1 + d2, o * o, o, 1};
        // The king is left out because its column is -1, outside the coefficient table.
        for (int code = WhitePawn; code < WhiteKing; code += 2) {
            const int column = CoefficientColumn[code];
            PieceSquare[code][s] = makeScore(featureSum(PieceSquareCoefficients[column][0], features),
                                             featureSum(PieceSquareCoefficients[column][1], features));
        }
        // For f = r = 0, (4 + 40) * 70 / 100 gives 30.
        const int kingMg = (KingRankMg[r] + KingFileMg[f]) * 70 / 100;
        const int kingEg = (KingDiagonalEg[std::abs(f - r)] + KingDiagonalEg[std::abs(f + r - 7)] + KingRankEg[r] +
                            KingFileEg[f]) * 98 / 100;
        PieceSquare[WhiteKing][s] = makeScore(kingMg, kingEg);
    }
    // A knight in a far corner is badly placed in the middlegame.
    PieceSquare[WhiteKnight][56] -= makeScore(100, 0);
    PieceSquare[WhiteKnight][63] -= makeScore(100, 0);
    // Runs last so that Black inherits the corner adjustments: 56 ^ 56 = 0 and 7 ^ 56 = 63.
    for (int code = WhitePawn; code <= WhiteKing; code += 2)
        for (int s = 0; s < 64; ++s) PieceSquare[code + 1][s] = -PieceSquare[code][s ^ 56];
}
