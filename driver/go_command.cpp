// The "go" command: its words, the limits derived from the clock, and the start
// of the search.
#include "driver/go_command.h"

#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "driver/engine_state.h"
#include "driver/input_poll.h"
#include "driver/position_command.h"
#include "driver/report.h"
#include "platform/clock.h"
#include "search/root_search.h"

SearchLimits limits = {0, 0, false, DepthLimit, false, {}, 0};
int64_t searchStart = 0;
int ownClock = OwnClockUnset;
int ownIncrement = OwnClockUnset;

namespace {

// Next space-separated word of text at pos into word; false at the end.
bool nextWord(const char* text, size_t& pos, char* word, size_t capacity) {
    while (text[pos] == ' ' || text[pos] == '\t') ++pos;
    if (text[pos] == '\0') return false;
    size_t n = 0;
    while (text[pos] != '\0' && text[pos] != ' ' && text[pos] != '\t') {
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
int numberAfter(const char* text, size_t& pos) {
    char word[32];
    size_t save = pos;
    if (!nextWord(text, pos, word, sizeof word)) {
        pos = save;
        return 0;
    }
    // Like the C library's conversion, with values kept far from overflow.
    long long n = std::strtoll(word, nullptr, 10);
    if (n > 1000000000LL) n = 1000000000LL;
    if (n < -1000000000LL) n = -1000000000LL;
    return static_cast<int>(n);
}

}  // namespace

void allotTime(int time, int inc, int movesToGo) {
    if (movesToGo != 0) movesToGo = movesToGo - 1 > 1 ? movesToGo - 1 : 1;
    int reserve = time / 2 < 1000 ? time / 2 : 1000;
    // A search overshoots its hard limit by up to one poll interval (and more on a
    // loaded machine): the last few milliseconds of a clock are never planned for.
    if (reserve < ReserveFloor) reserve = ReserveFloor;
    int usable = time - reserve > 0 ? time - reserve : 0;
    int k = movesToGo != 0 ? movesToGo : 29;
    if (k > 29) k = 29;
    limits.hardLimit = usable / 3;
    int64_t budget = (static_cast<int64_t>(usable) + static_cast<int64_t>(k) * inc) / k;
    if (budget > usable) budget = usable;
    int64_t target = budget * 120 / 100;
    limits.targetTime = static_cast<int>(target < usable ? target : usable);
    if (options.ponderOption) limits.targetTime = static_cast<int>(int64_t(limits.targetTime) * 120 / 100);
}

void readGoCommand(const char* line) {
    noTimeLimit = true;
    limits.movetimeGiven = false;
    limits.searchMovesActive = false;
    limits.searchMovesCount = 0;
    limits.targetTime = limits.hardLimit = 0;
    stopRequested = false;
    limits.maxDepth = DepthLimit;
    int clock[2] = {0, 0}, increment[2] = {0, 0};
    int movesToGo = 0, movetime = 0;
    bool ponder = false;

    size_t pos = 0;
    char word[64];
    nextWord(line, pos, word, sizeof word);  // "go"
    bool pending = nextWord(line, pos, word, sizeof word);
    while (pending) {
        if (!std::strcmp(word, "wtime")) clock[White] = numberAfter(line, pos), noTimeLimit = false;
        else if (!std::strcmp(word, "btime")) clock[Black] = numberAfter(line, pos), noTimeLimit = false;
        else if (!std::strcmp(word, "winc")) increment[White] = numberAfter(line, pos), noTimeLimit = false;
        else if (!std::strcmp(word, "binc")) increment[Black] = numberAfter(line, pos), noTimeLimit = false;
        else if (!std::strcmp(word, "movestogo")) movesToGo = numberAfter(line, pos), noTimeLimit = false;
        else if (!std::strcmp(word, "movetime")) {
            movetime = numberAfter(line, pos);
            limits.movetimeGiven = true;
            noTimeLimit = false;
        } else if (!std::strcmp(word, "depth")) {
            limits.maxDepth = 2 * numberAfter(line, pos) + 2;
            noTimeLimit = true;
        } else if (!std::strcmp(word, "infinite")) {
            noTimeLimit = true;
        } else if (!std::strcmp(word, "ponder")) {
            ponder = true;
        } else if (!std::strcmp(word, "searchmoves")) {
            if (!limits.searchMovesActive) limits.searchMovesCount = 0;
            limits.searchMovesActive = true;
            // The first word that is not a move ends the list and is read as a parameter.
            while ((pending = nextWord(line, pos, word, sizeof word)) && looksLikeMove(word)) {
                if (limits.searchMovesCount < 256) limits.searchMoves[limits.searchMovesCount++] = textToMove(word);
            }
            continue;
        }
        pending = nextWord(line, pos, word, sizeof word);
    }
    if (ponder) noTimeLimit = true;

    int side = currentState->side;
    int time = clock[side], inc = increment[side];
    if (ownClock == OwnClockUnset) {
        ownClock = time / 10;
        ownIncrement = inc / 10;
    }
    if (options.cpuTimeOption) {
        time = ownClock;
        inc = ownIncrement;
    }
    allotTime(time, inc, movesToGo);
    if (limits.movetimeGiven) {
        limits.hardLimit = movetime;
        limits.targetTime = static_cast<int>(int64_t(movetime) * 100 > INT32_MAX ? INT32_MAX : int64_t(movetime) * 100);
    }
}

void goCommand(const char* line) {
    readGoCommand(line);
    searchStart = tickCount();
    lastInfoPrint = searchStart;
    searching = true;
    if (!noTimeLimit) options.multiPv = 1;
    startSearch();
}

bool timeUp(int elapsed, const RootFlags& flags, bool quick) {
    int t = limits.targetTime, h = limits.hardLimit;
    if (noTimeLimit) return false;
    if (elapsed > h) return true;
    if (quick) return false;
    if (2 * int64_t(elapsed) > h && !limits.movetimeGiven) return true;
    if (flags.scoreDropped) return false;
    if (elapsed > t) return true;
    if (flags.bestMoveChanged || flags.firstMoveFailedLow) return false;
    if (100 * int64_t(elapsed) > 70 * int64_t(t)) return true;
    if (flags.firstMoveStable == 0) return false;
    if (100 * int64_t(elapsed) > 60 * int64_t(t)) return true;
    if (flags.singularLevel == 0) return false;
    if (100 * int64_t(elapsed) > 30 * int64_t(t)) return true;
    if (flags.singularLevel >= 2 && 100 * int64_t(elapsed) > 20 * int64_t(t)) return true;
    return false;
}

void updateOwnClock() {
    // Before the first search of a game the clock is unset and stays so.
    if (ownClock == OwnClockUnset) return;
    int64_t clock = int64_t(ownClock) + ownIncrement - (tickCount() - searchStart);
    if (clock < ownIncrement) clock = ownIncrement;
    ownClock = static_cast<int>(clock > INT32_MAX ? INT32_MAX : clock);
}

void stopCommand() {
    stopRequested = true;
    if (!searching) reportBestMove();
}

void ponderhitCommand() {
    noTimeLimit = false;
    if (rootMoveCount == 1) stopRequested = true;
    if (!rootFlags.scoreDropped && !rootFlags.firstMoveFailedLow && timeUp(timeFigure, lastRootFlags, false))
        stopRequested = true;
    if (!searching) reportBestMove();
}

void resetSearchLimits() {
    limits.maxDepth = DepthLimit;
    limits.searchMovesActive = false;
    limits.searchMovesCount = 0;
    limits.movetimeGiven = false;
    limits.hardLimit = limits.targetTime = 0;
    ownClock = ownIncrement = OwnClockUnset;
}
