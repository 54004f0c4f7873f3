// The FEN reader: the first four fields into the position, with the checks that
// keep a FEN from breaking the position's invariants.
#include "board/fen.h"

#include <cstring>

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
};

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
    fen.side = *p == 'b' ? Black : White;
    if (*p != '\0') ++p;
    if (*p == ' ') ++p;
    // Castling letters are taken in any order; other letters are ignored.
    for (; *p != '\0' && *p != ' '; ++p) {
        switch (*p) {
            case 'K': fen.castleRights |= 1; break;
            case 'Q': fen.castleRights |= 4; break;
            case 'k': fen.castleRights |= 2; break;
            case 'q': fen.castleRights |= 8; break;
            default: break;
        }
    }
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

    // A right needs its king and rook at home, or make-move would move a rook that is not there.
    const uint8_t* sq = fen.squares;
    if (sq[4] != WhiteKing) fen.castleRights &= ~(1 | 4);
    if (sq[7] != WhiteRook) fen.castleRights &= ~1;
    if (sq[0] != WhiteRook) fen.castleRights &= ~4;
    if (sq[60] != BlackKing) fen.castleRights &= ~(2 | 8);
    if (sq[63] != BlackRook) fen.castleRights &= ~2;
    if (sq[56] != BlackRook) fen.castleRights &= ~8;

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
    setUpDerivedState();
    return true;
}
