// The index arithmetic of the table files. Pawnless tables fold the board
// to the a1-d1-d4 triangle by its eight symmetries; tables with pawns only
// mirror files, and number the leading pawns in a file-major order.
#include "tablebase/tb_index.h"

#include <algorithm>

namespace {

uint64_t binomial[TbMaxPieces + 1][65];  // [k][n]: n choose k
int triangle[64];        // the folded square's place among the triangle's 10 (6..9 on the diagonal)
int lowerHalf[64];       // squares under a1-h8 numbered 0..27, the diagonal 28..35
int diagonalPlace[64];   // places along a1-h8 (0..7)
int kingPair[10][64];    // leading pair of a two-unique-piece table; -1 where impossible
int pawnFlap[64];        // the leading pawn's order on files a-d: file-major, rank upward
int pawnTwist[64];       // the other leading pawns' order
uint64_t pawnPlaces[5][24];  // [other leading pawns][flap]: first index of that leading square
uint64_t pawnFileSize[5][4];

constexpr int LeadTripleSize = 31332;  // three unique pieces on a folded board
constexpr int KingPairSize = 462;

int offDiagonal(int s) { return (s >> 3) - (s & 7); }
int flippedDiagonal(int s) { return ((s >> 3) | (s << 3)) & 63; }
bool adjacentOrSame(int a, int b) {
    int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

// Groups hold a few squares at most: an insertion sort beats std::sort's set-up.
template <class Before>
void sortFew(int* first, int* last, Before before) {
    for (int* i = first + 1; i < last; ++i)
        for (int* j = i; j > first && before(*j, j[-1]); --j) std::swap(*j, j[-1]);
}

// Weight of a group of identical pieces among the remaining squares; sorts it.
uint64_t groupIndex(int* squares, int start, int count, int offset) {
    sortFew(squares + start, squares + start + count, [](int a, int b) { return a < b; });
    uint64_t earlier = 0;  // the squares of the pieces before the group
    for (int l = 0; l < start; ++l) earlier |= uint64_t(1) << squares[l];
    uint64_t s = 0;
    for (int m = start; m < start + count; ++m) {
        const int below = __builtin_popcountll(earlier & ((uint64_t(1) << squares[m]) - 1));
        const int place = squares[m] - below - offset;
        if (place < 0) return TbBadIndex;
        s += binomial[m - start + 1][place];
    }
    return s;
}

bool tablesBuilt = false;

}  // namespace

void initTbIndexTables() {
    if (tablesBuilt) return;
    tablesBuilt = true;
    for (int n = 0; n <= 64; ++n) {
        binomial[0][n] = 1;
        for (int k = 1; k <= TbMaxPieces; ++k)
            binomial[k][n] = n == 0 ? 0 : binomial[k][n - 1] + binomial[k - 1][n - 1];
    }
    // Off-diagonal squares of the triangle first (b1 c1 d1 c2 d2 d3), then a1 b2 c3 d4.
    const int triangleOrder[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};
    for (int i = 0; i < 64; ++i) triangle[i] = -1;
    for (int i = 0; i < 10; ++i) triangle[triangleOrder[i]] = i;
    int below = 0;
    for (int s = 0; s < 64; ++s) {
        if (offDiagonal(s) < 0) lowerHalf[s] = below++;
        else if (offDiagonal(s) == 0) lowerHalf[s] = 28 + (s >> 3);
        else lowerHalf[s] = -1;
        diagonalPlace[s] = offDiagonal(s) == 0 ? s >> 3 : -1;
    }
    // Pairs with the first piece on the diagonal and the second also there come last.
    int code = 0;
    for (int t = 0; t < 10; ++t) {
        for (int s = 0; s < 64; ++s) kingPair[t][s] = -1;
        const int first = triangleOrder[t];
        for (int s = 0; s < 64; ++s) {
            if (adjacentOrSame(first, s)) continue;
            if (offDiagonal(first) == 0 && offDiagonal(s) >= 0) continue;
            kingPair[t][s] = code++;
        }
    }
    for (int t = 6; t < 10; ++t)
        for (int s = 0; s < 64; ++s)
            if (offDiagonal(s) == 0 && !adjacentOrSame(triangleOrder[t], s)) kingPair[t][s] = code++;

    for (int s = 0; s < 64; ++s) {
        const int file = s & 7, rank = s >> 3;
        const int fold = std::min(file, 7 - file);
        pawnFlap[s] = rank >= 1 && rank <= 6 ? fold * 6 + rank - 1 : -1;
        pawnTwist[s] = rank >= 1 && rank <= 6 ? 12 * (3 - fold) + 13 - 2 * rank - (file >= 4) : 0;
    }
    for (int t = 0; t < 5; ++t) {
        for (int file = 0; file < 4; ++file) {
            uint64_t sum = 0;
            for (int j = 6 * file; j < 6 * file + 6; ++j) {
                pawnPlaces[t][j] = sum;
                const int square = (j % 6 + 1) * 8 + j / 6;
                sum += t == 0 ? 1 : binomial[t][pawnTwist[square]];
            }
            pawnFileSize[t][file] = sum;
        }
    }
}

namespace {

// The groups of a table and their weights. The leading group (lead pieces,
// leadSize placements) stands at place order of the index's mixed radix and,
// when both sides have pawns, the other side's pawns (other of them,
// otherSize placements) at place order2; equal pieces after them form a
// group each. False when the orders leave a group unplaced.
bool weighGroups(TbEncoding& e, int num, int lead, uint64_t leadSize, int order, int other, uint64_t otherSize,
                 int order2) {
    for (int i = 0; i < TbMaxPieces; ++i) e.norm[i] = 0, e.factor[i] = 0;
    e.norm[0] = static_cast<uint8_t>(lead);
    if (other) e.norm[lead] = static_cast<uint8_t>(other);
    else order2 = -1;
    int i = lead + other;
    for (int g = i; g < num; g += e.norm[g])
        for (int j = g; j < num && e.pieces[j] == e.pieces[g]; ++j) ++e.norm[g];
    int n = 64 - i;
    uint64_t f = 1;
    bool leadPlaced = false, otherPlaced = other == 0;
    for (int k = 0; i < num || k == order || k == order2; ++k) {
        if (k == order) {
            e.factor[0] = f;
            f *= leadSize;
            leadPlaced = true;
        } else if (k == order2) {
            e.factor[lead] = f;
            f *= otherSize;
            otherPlaced = true;
        } else {
            e.factor[i] = f;
            f *= binomial[e.norm[i]][n];
            n -= e.norm[i];
            i += e.norm[i];
        }
    }
    e.size = f;
    return leadPlaced && otherPlaced;
}

}  // namespace

bool setUpPieceEncoding(TbEncoding& e, int num, int leading, int order) {
    return weighGroups(e, num, leading, leading == 3 ? LeadTripleSize : KingPairSize, order, 0, 0, -1);
}

bool setUpPawnEncoding(TbEncoding& e, int num, int leadPawns, int otherPawns, int order, int order2, int file) {
    return weighGroups(e, num, leadPawns, pawnFileSize[leadPawns - 1][file], order, otherPawns,
                       binomial[otherPawns][48 - leadPawns], order2);
}

uint64_t pieceIndex(const TbEncoding& e, int num, int leading, int* sq) {
    // The first piece to files a-d and ranks 1-4, in one pass.
    const int mirror = (sq[0] & 4 ? 7 : 0) | (sq[0] & 0x20 ? 0x38 : 0);
    if (mirror)
        for (int i = 0; i < num; ++i) sq[i] ^= mirror;
    for (int i = 0; i < leading; ++i) {
        const int d = offDiagonal(sq[i]);
        if (d == 0) continue;
        if (d > 0)
            for (int j = 0; j < num; ++j) sq[j] = flippedDiagonal(sq[j]);
        break;
    }
    uint64_t idx;
    if (leading == 3) {
        const int i = sq[1] > sq[0];
        const int j = (sq[2] > sq[0]) + (sq[2] > sq[1]);
        if (offDiagonal(sq[0]))
            idx = triangle[sq[0]] * 63 * 62 + (sq[1] - i) * 62 + (sq[2] - j);
        else if (offDiagonal(sq[1]))
            idx = 6 * 63 * 62 + diagonalPlace[sq[0]] * 28 * 62 + lowerHalf[sq[1]] * 62 + sq[2] - j;
        else if (offDiagonal(sq[2]))
            idx = 6 * 63 * 62 + 4 * 28 * 62 + diagonalPlace[sq[0]] * 7 * 28 + (diagonalPlace[sq[1]] - i) * 28 +
                  lowerHalf[sq[2]];
        else
            idx = 6 * 63 * 62 + 4 * 28 * 62 + 4 * 7 * 28 + diagonalPlace[sq[0]] * 7 * 6 +
                  (diagonalPlace[sq[1]] - i) * 6 + (diagonalPlace[sq[2]] - j);
    } else {
        const int pair = kingPair[triangle[sq[0]]][sq[1]];
        if (pair < 0) return TbBadIndex;
        idx = static_cast<uint64_t>(pair);
    }
    idx *= e.factor[0];
    for (int i = leading; i < num; i += e.norm[i]) {
        const uint64_t s = groupIndex(sq, i, e.norm[i], 0);
        if (s == TbBadIndex) return TbBadIndex;
        idx += s * e.factor[i];
    }
    return idx < e.size ? idx : TbBadIndex;
}

int leadingPawnFile(int* sq, int leadPawns) {
    for (int i = 1; i < leadPawns; ++i)
        if (pawnFlap[sq[0]] > pawnFlap[sq[i]]) std::swap(sq[0], sq[i]);
    const int file = sq[0] & 7;
    return std::min(file, 7 - file);
}

uint64_t pawnIndex(const TbEncoding& e, int num, int leadPawns, int otherPawns, int* sq) {
    if (sq[0] & 4)
        for (int i = 0; i < num; ++i) sq[i] ^= 7;
    for (int i = 0; i < leadPawns; ++i)
        if (pawnFlap[sq[i]] < 0) return TbBadIndex;
    sortFew(sq + 1, sq + leadPawns, [](int a, int b) { return pawnTwist[a] > pawnTwist[b]; });
    const int t = leadPawns - 1;
    uint64_t idx = pawnPlaces[t][pawnFlap[sq[0]]];
    for (int i = t; i > 0; --i) idx += binomial[t - i + 1][pawnTwist[sq[i]]];
    idx *= e.factor[0];
    int i = leadPawns;
    if (otherPawns) {
        const uint64_t s = groupIndex(sq, i, otherPawns, 8);
        if (s == TbBadIndex) return TbBadIndex;
        idx += s * e.factor[i];
        i += otherPawns;
    }
    for (; i < num; i += e.norm[i]) {
        const uint64_t s = groupIndex(sq, i, e.norm[i], 0);
        if (s == TbBadIndex) return TbBadIndex;
        idx += s * e.factor[i];
    }
    return idx < e.size ? idx : TbBadIndex;
}
