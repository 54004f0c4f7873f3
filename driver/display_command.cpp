// The "d" command: the current position as a diagram, its FEN and its key.
#include <cstdio>

#include "board/fen.h"
#include "board/position.h"
#include "driver/position_command.h"
#include "platform/output.h"

// Builds the whole diagram, FEN and key in one local buffer, then hands it to writeOutput in a
// single call.
void displayPosition() {
    // Indexed by piece code, so 11 (BlackRook) gives 'r'; codes 0 and 1 print as blanks.
    static const char letters[] = "  PpNnBbBbRrQqKk";
    char text[2048];
    // Running length: the board takes 35 + 8 * 72 = 611 characters, so the remaining size never
    // wraps.
    size_t n = 0;
    const char* rule = " +---+---+---+---+---+---+---+---+\n";
    n += std::snprintf(text + n, sizeof text - n, "%s", rule);
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            int code = board.squares[8 * rank + file];
            n += std::snprintf(text + n, sizeof text - n, " | %c", code <= BlackKing ? letters[code] : '?');
        }
        n += std::snprintf(text + n, sizeof text - n, " | %d\n%s", rank + 1, rule);
    }
    char fen[128];
    writeFen(fen, sizeof fen);
    std::snprintf(text + n, sizeof text - n, "   a   b   c   d   e   f   g   h\n\nFen: %s\nKey: %016llX\n", fen,
                  static_cast<unsigned long long>(currentState->key));
    writeOutput("%s", text);
}
