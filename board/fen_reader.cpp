// The FEN reader: the first four fields into the position, with the checks that
// keep a FEN from breaking the position's invariants.
#include "board/fen.h"

#include <cstring>

#include "board/castling.h"
#include "board/make_move.h"
#include "board/position.h"
#include "board/tables.h"
#include "platform/output.h"

namespace {

// A FEN read into scratch fields; committed to the position only when sound.
struct FenPosition {
    uint8_t squares[64];
    int side;
    int castleRights;
    int epSquare;
    char castlingField[8];  // its castling letters, at most 7 kept
    CastlingSquares castling;
    char castleLetters[4];
};

constexpr char castleLettersStandard[4] = {'K', 'k', 'Q', 'q'};

bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }

// Reads the first four fields; returns the reason for refusing them, or nullptr.
const char* parseFen(const char* p, FenPosition& fen) {
    std::memset(&fen, 0, sizeof fen);
    while (*p == ' ') ++p;
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        while (file <= 7) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c == '\0') return "the placement field is incomplete";
            ++p;
            if (c > '8') {
                // A letter that is no piece leaves its square empty and still counts as a file.
                int code = fenLetters[c];
                if ((code == WhiteLightBishop || code == BlackLightBishop) && ((file + rank) & 1) == 0)
                    code += 2;  // the bishop stands on a dark square
                fen.squares[8 * rank + file] = static_cast<uint8_t>(code);
                ++file;
            } else if (c >= '1') {
                file += c - '0';
            } else {
                return "the placement field is malformed";
            }
        }
        if (*p != '\0') ++p;  // the "/" between ranks, or the space after the last one
    }
    // A FEN of the placement alone has White to move.
    while (*p == ' ') ++p;
    fen.side = *p == 'b' ? Black : White;
    if (*p != '\0') {
        if ((*p != 'w' && *p != 'b') || (p[1] != ' ' && p[1] != '\0')) return "the side to move is neither w nor b";
        ++p;
    }
    if (*p == ' ') ++p;
    // Read against the board once it is complete.
    for (size_t n = 0; *p != '\0' && *p != ' '; ++p)
        if (n + 1 < sizeof fen.castlingField) fen.castlingField[n++] = *p;
    if (*p == ' ') ++p;
    if (isFileLetter(p[0]) && isRankDigit(p[1])) fen.epSquare = (p[0] - 'a') + 8 * (p[1] - '1');
    return nullptr;
}

struct PieceSets {
    Bitboard byCode[16];
    Bitboard occupied;
};

PieceSets pieceSets(const FenPosition& fen) {
    PieceSets sets = {};
    for (int s = 0; s < 64; ++s) {
        int code = fen.squares[s];
        if (code < WhitePawn) continue;
        sets.byCode[code] |= squareBit(s);
        sets.byCode[code & 1] |= squareBit(s);
        sets.occupied |= squareBit(s);
    }
    return sets;
}

bool isAttackedBy(const PieceSets& sets, int target, int by) {
    const Bitboard* b = sets.byCode;
    Bitboard diagonal = b[WhiteLightBishop + by] | b[WhiteDarkBishop + by] | b[WhiteQueen + by];
    Bitboard orthogonal = b[WhiteRook + by] | b[WhiteQueen + by];
    return (pawnAttackTable[by ^ 1][target] & b[WhitePawn + by]) || (knightAttacks[target] & b[WhiteKnight + by]) ||
           (kingAttacks[target] & b[WhiteKing + by]) || (bishopAttacks(target, sets.occupied) & diagonal) ||
           (rookAttacks(target, sets.occupied) & orthogonal);
}

// The rook a castling letter names, or -1: "K" and "Q" the outermost rook on
// that side of the king, a file letter the rook on that file (either side).
// A standard game knows only the king on e and the rooks on a and h.
int castlingRook(const FenPosition& fen, const PieceSets& sets, char letter, int colour) {
    const int base = colour == White ? 0 : 56;
    const int king = lowestSquare(sets.byCode[WhiteKing + colour]);
    const uint8_t rook = static_cast<uint8_t>(WhiteRook + colour);
    if (rankOf(king) != rankOf(base) || (!chess960Option && king != base + 4)) return -1;
    const char lower = static_cast<char>(letter | 0x20);
    int square = -1;
    if (lower == 'k') {
        for (int s = base + 7; s > king && square < 0; --s)
            if (fen.squares[s] == rook) square = s;
    } else if (lower == 'q') {
        for (int s = base; s < king && square < 0; ++s)
            if (fen.squares[s] == rook) square = s;
    } else if (isFileLetter(lower) && fen.squares[base + (lower - 'a')] == rook && base + (lower - 'a') != king) {
        square = base + (lower - 'a');
    }
    if (!chess960Option && square != base && square != base + 7) return -1;
    return square;
}

// Castling rights that the board supports, with their rooks and letters; the
// first letter of a right counts, and letters without a rook are dropped.
void readCastling(FenPosition& fen, const PieceSets& sets) {
    fen.castling = StandardCastlingSquares;
    std::memcpy(fen.castleLetters, castleLettersStandard, sizeof fen.castleLetters);
    fen.castleRights = 0;
    for (const char* c = fen.castlingField; *c != '\0'; ++c) {
        const bool upper = *c >= 'A' && *c <= 'Z';
        const int colour = upper ? White : Black;
        const int rook = castlingRook(fen, sets, *c, colour);
        if (rook < 0) continue;
        const int king = lowestSquare(sets.byCode[WhiteKing + colour]);
        const int index = castleIndex(colour, rook < king);
        if (fen.castleRights & (1 << index)) continue;
        fen.castleRights |= 1 << index;
        fen.castling.king[colour] = static_cast<uint8_t>(king);
        fen.castling.rook[index] = static_cast<uint8_t>(rook);
        fen.castleLetters[index] = *c;
    }
}

// Refuses what would break the position's invariants, and drops the castling
// rights and en-passant square that the board does not support.
const char* checkFen(FenPosition& fen) {
    PieceSets sets = pieceSets(fen);
    for (int colour = White; colour <= Black; ++colour) {
        if (__builtin_popcountll(sets.byCode[WhiteKing + colour]) != 1) return "not exactly one king per side";
        if (__builtin_popcountll(sets.byCode[colour]) > 16) return "more than 16 men of one side";
        if (__builtin_popcountll(sets.byCode[WhitePawn + colour]) > 8) return "more than 8 pawns of one side";
    }
    if ((sets.byCode[WhitePawn] | sets.byCode[BlackPawn]) & (rankMask[0] | rankMask[7]))
        return "a pawn on the first or last rank";
    int waiting = fen.side ^ 1;
    if (isAttackedBy(sets, lowestSquare(sets.byCode[WhiteKing + waiting]), fen.side))
        return "the side not to move is in check";

    readCastling(fen, sets);

    const uint8_t* sq = fen.squares;
    // En passant only behind a pawn that has just advanced two squares and that
    // a pawn of the side to move can take.
    int e = fen.epSquare;
    if (e != 0) {
        int us = fen.side;
        int pawn = e ^ 8;
        bool accepted = rankOf(e) == (us == White ? 5 : 2) && sq[e] == 0 && sq[pawn] == WhitePawn + (us ^ 1) &&
                        ((fileOf(pawn) > 0 && sq[pawn - 1] == WhitePawn + us) ||
                         (fileOf(pawn) < 7 && sq[pawn + 1] == WhitePawn + us));
        if (!accepted) fen.epSquare = 0;
    }
    return nullptr;
}

}  // namespace

bool readFen(const char* text) {
    FenPosition fen;
    const char* reason = parseFen(text, fen);
    if (reason == nullptr) reason = checkFen(fen);
    if (reason != nullptr) {
        writeOutput("info string FEN refused, %s\n", reason);
        return false;
    }
    currentState = &stateStack[0];
    std::memset(&board, 0, sizeof board);
    std::memset(currentState, 0, sizeof(PositionState));
    std::memcpy(board.squares, fen.squares, sizeof board.squares);
    currentState->side = static_cast<uint8_t>(fen.side);
    currentState->castleRights = static_cast<uint8_t>(fen.castleRights);
    currentState->epSquare = static_cast<uint8_t>(fen.epSquare);
    if (!(fen.castling == castlingSquares)) setCastlingSquares(fen.castling);
    std::memcpy(castleLetters, fen.castleLetters, sizeof castleLetters);
    chess960Position = chess960Option;
    setUpDerivedState();
    return true;
}
