// The FEN writer.
#include <cstdio>
#include <initializer_list>

#include "board/castling.h"
#include "board/fen.h"
#include "board/position.h"

// Builds the text in a local array, rank 8 first, from board.squares and the current record, then
// copies it out cut to capacity. Only the half-move clock comes from the record in the last two
// fields; the move number is fixed at 1.
void writeFen(char* buffer, size_t capacity) {
    // Indexed by piece code; both bishop codes of a side share one letter, so the square colour is
    // dropped.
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
        // Flushes the run that reaches the h-file: a lone white pawn on e gives "4P3", the 3
        // written here.
        if (empty) fen[n++] = static_cast<char>('0' + empty);
        if (rank > 0) fen[n++] = '/';
    }
    const PositionState& st = *currentState;
    fen[n++] = ' ';
    fen[n++] = st.side == Black ? 'b' : 'w';
    fen[n++] = ' ';
    // The rights in the order K, Q, k, q, each with the letter it was read with.
    for (int index : {WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide})
        if (st.castleRights & (1 << index)) fen[n++] = castleLetters[index];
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
