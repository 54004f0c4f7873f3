// Move text in both directions ("e2e4", "e7e8q"; castling "e1g1", or "e1h1",
// the king taking its own rook, in a position set with "UCI_Chess960" on).
#include "board/move_text.h"

#include "board/castling.h"
#include "board/position.h"
#include "board/tables.h"

namespace {

// Converts moves between the internal code and coordinate text. Writing needs the code alone,
// except that castling in Chess960 looks up the rook's square. Reading takes what the text does
// not spell out, castling, en passant and the bishop kind, from the global position, which must
// therefore be the one the move is played in.
bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }

}  // namespace

void moveToText(Move move, char* buffer) {
    const int to = (move & 0xF000) == MoveCastle && chess960Position ? castlePaths[castleIndexOf(move)].rookFrom
                                                                     : moveTo(move);
    // The origin lies in bits 6 to 11, file below rank: e2 is square 12, so 12 & 7 = 4 gives 'e'
    // and 12 >> 3 = 1 gives '2'.
    buffer[0] = static_cast<char>('a' + ((move >> 6) & 7));
    buffer[1] = static_cast<char>('1' + ((move >> 9) & 7));
    buffer[2] = static_cast<char>('a' + fileOf(to));
    buffer[3] = static_cast<char>('1' + rankOf(to));
    buffer[4] = '\0';
    if (isPromotion(move)) {
        switch (move & 0xF000) {
            case PromoteQueen: buffer[4] = 'q'; break;
            case PromoteRook: buffer[4] = 'r'; break;
            case PromoteLightBishop:
            case PromoteDarkBishop: buffer[4] = 'b'; break;
            case PromoteKnight: buffer[4] = 'n'; break;
            default: break;
        }
        buffer[5] = '\0';
    }
}

Move textToMove(const char* text) {
    if (!isFileLetter(text[0]) || !isRankDigit(text[1]) || !isFileLetter(text[2]) || !isRankDigit(text[3])) return 0;
    int from = (text[0] - 'a') + 8 * (text[1] - '1');
    int to = (text[2] - 'a') + 8 * (text[3] - '1');
    Move move = makeMoveCode(from, to);
    int piece = board.squares[from];
    if (chess960Position) {
        // The king takes the rook of one of its rights: the castling of that
        // right, and never with a promotion letter after it.
        if (piece >= WhiteKing && board.squares[to] == WhiteRook + (piece & 1) && text[4] == '\0') {
            const int index = castleIndex(piece & 1, to < from);
            const CastlePath& path = castlePaths[index];
            if (path.kingFrom == from && path.rookFrom == to) return makeMoveCode(from, path.kingTo, MoveCastle);
        }
    } else if (piece >= WhiteKing && (to - from == 2 || from - to == 2)) {
        move |= MoveCastle;
    }
    if (piece >= WhitePawn && piece <= BlackPawn && currentState->epSquare != 0 && to == currentState->epSquare)
        move |= MoveEnPassant;
    switch (text[4]) {
        case 'q': move |= PromoteQueen; break;
        case 'r': move |= PromoteRook; break;
        case 'n': move |= PromoteKnight; break;
        case 'b': move |= isLightSquare(to) ? PromoteLightBishop : PromoteDarkBishop; break;
        default: break;
    }
    return move;
}
