// The "position" command: the FEN or the start position, then the replay of the
// moves list.
#include "driver/position_command.h"

#include <cstring>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/unreachable_check.h"
#include "eval/evaluate.h"
#include "platform/output.h"
#include "search/root_search.h"

namespace {

void moveText(const char* start, size_t length, char* text) {
    std::memcpy(text, start, length);
    text[length] = '\0';
}

// Until the game's end only the newest fiftyCount + 1 keys can be repeated.
void trimKeyHistory() {
    int keep = currentState->fiftyCount < keyHistoryCount ? currentState->fiftyCount : keyHistoryCount;
    std::memmove(keyHistory, keyHistory + keyHistoryCount - keep, sizeof(uint64_t) * (keep + 1));
    keyHistoryCount = keep;
}

// The interface's move must be a legal move of the position: make-move trusts it.
bool isLegalHere(Move move) {
    Move legal[LegalMoveCapacity];
    int count = listLegalMoves(legal);
    for (int i = 0; i < count; ++i)
        if (legal[i] == move) return true;
    return false;
}

}  // namespace

void positionCommand(const char* line) {
    const char* fen = std::strstr(line, "fen ");
    const char* moves = std::strstr(line, "moves ");
    if (!readFen(fen ? fen + 4 : StartFen)) return;
    // Accepted all the same: a GUI may send any set-up position.
    if (const char* why = unreachableCheck()) writeOutput("info string no game reaches this position: %s\n", why);
    previousOwnMove = 0;
    if (moves == nullptr) return;

    Move last = 0;
    const char* p = moves + 6;
    for (;;) {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        size_t length = std::strcspn(p, " ");
        char text[8];
        moveText(p, length < 7 ? length : 7, text);
        evaluate();
        Move move = (length == 4 || length == 5) ? textToMove(text) : 0;
        if (move == 0 || !isLegalHere(move)) {
            writeOutput("info string move %s%s is not legal here, the moves from it on are ignored\n", text,
                        length > 7 ? "..." : "");
            break;
        }
        previousOwnMove = last;
        last = move;
        if (keyHistoryCount >= KeyHistorySize - 1) trimKeyHistory();
        makeMoveAnySide(move);
        stateStack[0] = stateStack[1];
        currentState = &stateStack[0];
        p += length;
    }
    trimKeyHistory();
}
