// The board's fixed tables, computed by the compiler (board/board_tables_build.h):
// in the program's data from its start, built by no process.
#include "board/tables.h"

#include "board/board_tables_build.h"

// The base constant has one bit per rank, on file a; shifting it by the file number moves the
// whole column, so fileMask[2] is file c.
Bitboard fileMask[8] = {
    0x0101010101010101ULL << 0, 0x0101010101010101ULL << 1, 0x0101010101010101ULL << 2,
    0x0101010101010101ULL << 3, 0x0101010101010101ULL << 4, 0x0101010101010101ULL << 5,
    0x0101010101010101ULL << 6, 0x0101010101010101ULL << 7};
// Each rank is one byte of the board, so rankMask[1] is 0xFF00, squares 8 to 15.
Bitboard rankMask[8] = {0xFFULL << 0,  0xFFULL << 8,  0xFFULL << 16, 0xFFULL << 24,
                        0xFFULL << 32, 0xFFULL << 40, 0xFFULL << 48, 0xFFULL << 56};

namespace {
// Being constexpr, this must be evaluated during compilation, so a builder that cannot run there
// stops the build. The definitions below copy its members.
constexpr BoardTables built = buildBoardTables();
}  // namespace

constexpr SquareBoards bishopMask = built.bishopMask;
constexpr SquareBoards rookMask = built.rookMask;
constexpr SquareBoards kingAttacks = built.kingAttacks;
constexpr SquareBoards knightAttacks = built.knightAttacks;
constexpr SquareBoards distanceTwo = built.distanceTwo;
constexpr SquareBoards knightTwoStep = built.knightTwoStep;
// The first index is the colour, White 0 and Black 1, then the square.
constexpr std::array<SquareBoards, 2> pawnAttackTable = built.pawnAttackTable;
constexpr std::array<SquareBoards, 2> frontSpan = built.frontSpan;
constexpr std::array<SquareBoards, 2> adjacentFilesAhead = built.adjacentFilesAhead;
constexpr SquareBoards orthoLines = built.orthoLines;
constexpr SquareBoards diagLines = built.diagLines;
constexpr SquareBoards queenLines = built.queenLines;
constexpr SquareBoards centreDiagonal = built.centreDiagonal;
// Indexed by two squares: 64 * 64 boards of 8 bytes, so 32 KB for each of these two tables.
constexpr std::array<SquareBoards, 64> between = built.between;
constexpr std::array<SquareBoards, 64> line = built.line;

constexpr FileBoards ranksAbove = built.ranksAbove;
constexpr FileBoards ranksBelow = built.ranksBelow;
constexpr FileBoards filesRight = built.filesRight;
constexpr FileBoards filesLeft = built.filesLeft;
constexpr FileBoards adjacentFiles = built.adjacentFiles;
constexpr std::array<FileBoards, 3> shelterFiles = built.shelterFiles;

constexpr uint64_t sideKey = built.sideKey;
constexpr std::array<uint64_t, 8> epKey = built.epKey;
// Sixteen entries cover every combination of the four castling right bits; K with Q is 1 + 4 = 5.
constexpr std::array<uint64_t, 16> castleKey = built.castleKey;
constexpr std::array<std::array<uint64_t, 64>, 16> pieceSquareKey = built.pieceSquareKey;

constexpr std::array<std::array<int32_t, 16>, 16> captureScore = built.captureScore;
// One entry for each byte value; a plain char may be negative, so it must become unsigned before
// it indexes this.
constexpr std::array<uint8_t, 256> fenLetters = built.fenLetters;
