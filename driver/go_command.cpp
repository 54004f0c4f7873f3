// The "go" command: its words, the limits they set, the answer for a finished
// game and the start of the search.
#include "driver/go_command.h"

#include <cstdlib>
#include <cstring>

#include "board/move_text.h"
#include "board/movegen.h"
#include "board/position.h"
#include "driver/engine_state.h"
#include "driver/held_commands.h"
#include "driver/report.h"
#include "eval/evaluate.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "search/root_search.h"
#include "search/time_control.h"

namespace {

// Next space-separated word of text at pos into word; false at the end.
bool nextWord(const char* text, size_t& pos, char* word, size_t capacity) {
    while (text[pos] == ' ') ++pos;
    if (text[pos] == '\0') return false;
    size_t n = 0;
    while (text[pos] != '\0' && text[pos] != ' ') {
        if (n + 1 < capacity) word[n++] = text[pos];
        ++pos;
    }
    word[n] = '\0';
    return true;
}

bool looksLikeMove(const char* word) {
    return word[0] >= 'a' && word[0] <= 'h' && word[1] >= '1' && word[1] <= '8';
}

// The number after a word, read like the C library's decimal conversion.
long long numberAfter(const char* text, size_t& pos, long long low, long long high) {
    char word[32];
    size_t save = pos;
    if (!nextWord(text, pos, word, sizeof word)) {
        pos = save;
        return 0;
    }
    // Values are kept far from overflow.
    long long n = std::strtoll(word, nullptr, 10);
    return n < low ? low : n > high ? high : n;
}

int intAfter(const char* text, size_t& pos) {
    return static_cast<int>(numberAfter(text, pos, -1000000000LL, 1000000000LL));
}

// A game that has ended on the board: the score at depth 0 at once, and
// "bestmove (none)" now or, for a search told to wait, at "stop".
void answerFinishedGame() {
    evaluate();
    const int side = currentState->side;
    const bool mated = (currentState->attacks[side ^ 1] & board.bitboards[WhiteKing + side]) != 0;
    writeOutput(mated ? "info depth 0 score mate 0\n" : "info depth 0 score cp 0\n");
    rootMoveCount = 0;
    bestMove = 0;
    resultPending = limits.waitForStop;
    if (!resultPending) reportBestMove();
}

}  // namespace

GoRequest readGoWords(const char* line) {
    GoRequest go;
    size_t pos = 0;
    char word[64];
    nextWord(line, pos, word, sizeof word);  // "go"
    bool pending = nextWord(line, pos, word, sizeof word);
    while (pending) {
        if (!std::strcmp(word, "wtime")) go.clock[White] = intAfter(line, pos), go.clockGiven = true;
        else if (!std::strcmp(word, "btime")) go.clock[Black] = intAfter(line, pos), go.clockGiven = true;
        else if (!std::strcmp(word, "winc")) go.increment[White] = intAfter(line, pos), go.clockGiven = true;
        else if (!std::strcmp(word, "binc")) go.increment[Black] = intAfter(line, pos), go.clockGiven = true;
        else if (!std::strcmp(word, "movestogo")) go.movesToGo = intAfter(line, pos), go.clockGiven = true;
        else if (!std::strcmp(word, "movetime")) go.movetime = intAfter(line, pos), go.movetimeGiven = true;
        else if (!std::strcmp(word, "depth")) go.depth = intAfter(line, pos), go.depthGiven = true;
        else if (!std::strcmp(word, "mate")) go.mate = intAfter(line, pos), go.mateGiven = true;
        else if (!std::strcmp(word, "nodes")) {
            go.nodes = static_cast<uint64_t>(numberAfter(line, pos, 0, 1000000000000000LL));
            go.nodesGiven = true;
        } else if (!std::strcmp(word, "infinite")) {
            go.infinite = true;
        } else if (!std::strcmp(word, "ponder")) {
            go.ponder = true;
        } else if (!std::strcmp(word, "searchmoves")) {
            go.searchMovesGiven = true;
            // The first word that is not a move ends the list and is read as a parameter.
            while ((pending = nextWord(line, pos, word, sizeof word)) && looksLikeMove(word)) {
                if (go.searchMovesCount < SearchMovesCapacity) go.searchMoves[go.searchMovesCount++] = textToMove(word);
            }
            continue;
        }
        pending = nextWord(line, pos, word, sizeof word);
    }
    return go;
}

void goCommand(const char* line) {
    setSearchLimits(readGoWords(line));
    searchStart = tickCount();
    startProgressClock(searchStart);
    if (!noTimeLimit) options.multiPv = 1;
    Move legal[LegalMoveCapacity];
    if (listLegalMoves(legal) == 0) {
        answerFinishedGame();
    } else {
        searching = true;
        startSearch();
    }
    if (inputEnded) quitEngine();
    if (!resultPending) applyHeldCommands();
}
