// The FEN writer.
#include <cstdio>
#include <initializer_list>

#include "board/castling.h"
#include "board/fen.h"
#include "board/position.h"

namespace {

// A right's letter: as it was read, but "K" or "Q" (X-FEN) only while the
// castling rook is the outermost rook on that side of the king. A rook that
// has reached the back rank beyond it would take that letter when read back,
// so the right is then written by its rook's file.
char castlingLetter(int index) {
    const char read = castleLetters[index];
    const char lower = static_cast<char>(read | 0x20);
    if (lower != 'k' && lower != 'q') return read;
    const int colour = index & 1;
    const int rook = castlingSquares.rook[index];
    const int step = lower == 'k' ? 1 : -1;
    const int edge = (colour == White ? 0 : 56) + (step > 0 ? 7 : 0);
    for (int s = rook; s != edge;) {
        s += step;
        if (board.squares[s] == WhiteRook + colour)
            return static_cast<char>((colour == White ? 'A' : 'a') + fileOf(rook));
    }
    return read;
}

}  // namespace

void writeFen(char* buffer, size_t capacity) {
    static const char letters[] = "..PpNnBbBbRrQqKk";
    char fen[128];
    size_t n = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            int code = board.squares[8 * rank + file];
            if (code < WhitePawn || code > BlackKing) {
                ++empty;
                continue;
            }
            if (empty) fen[n++] = static_cast<char>('0' + empty);
            empty = 0;
            fen[n++] = letters[code];
        }
        if (empty) fen[n++] = static_cast<char>('0' + empty);
        if (rank > 0) fen[n++] = '/';
    }
    const PositionState& st = *currentState;
    fen[n++] = ' ';
    fen[n++] = st.side == Black ? 'b' : 'w';
    fen[n++] = ' ';
    // The rights in the order K, Q, k, q.
    for (int index : {WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide})
        if (st.castleRights & (1 << index)) fen[n++] = castlingLetter(index);
    if ((st.castleRights & 15) == 0) fen[n++] = '-';
    fen[n++] = ' ';
    if (st.epSquare != 0) {
        fen[n++] = static_cast<char>('a' + fileOf(st.epSquare));
        fen[n++] = static_cast<char>('1' + rankOf(st.epSquare));
    } else {
        fen[n++] = '-';
    }
    std::snprintf(fen + n, sizeof fen - n, " %d 1", st.fiftyCount);
    std::snprintf(buffer, capacity, "%s", fen);
}
