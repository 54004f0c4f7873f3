// The lines the engine writes about a search; the principal variation is read
// back from the hash tables by playing the stored best moves forward.
#include "driver/report.h"

#include <cstdio>
#include <cstring>

#include "board/legality.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/move_text.h"
#include "driver/engine_state.h"
#include "eval/evaluate.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "search/hash_table.h"
#include "search/node_rules.h"
#include "parallel/tablebase_sharing.h"
#include "search/root_search.h"
#include "search/tablebase_root.h"
#include "search/time_control.h"

Move pvLine[65];
int pvLimit = 64;
int pvIndex = 0;

ScoreText scoreText(int score) {
    if (score > MateBound) return {"mate ", (MateScore + 1 - score) / 2};
    if (score < -MateBound) return {"mate ", -((score + MateScore + 1) / 2)};
    return {"cp ", score};
}

namespace {

int64_t lastInfoPrint = 0;
char pendingInfo[64] = "";  // latest current-move line, empty once written

int64_t nodesPerSecond() {
    int64_t elapsed = tickCount() - searchStart;
    if (elapsed <= 0) return 0;
    return static_cast<int64_t>(totalNodes()) * 1000 / elapsed;
}

// The final line: the iteration lines' fields, of the last completed iteration
// and the whole search; a depth or seldepth that is not known is left out.
void writeFinalLine() {
    char depths[48] = "";
    if (searchSummary.depth > 0) {
        if (searchSummary.selDepth > 0)
            std::snprintf(depths, sizeof depths, "depth %d seldepth %d ", searchSummary.depth, searchSummary.selDepth);
        else
            std::snprintf(depths, sizeof depths, "depth %d ", searchSummary.depth);
    }
    const uint64_t nodes = totalNodes();
    const int64_t ms = searchSummary.timeMs;
    const long long nps = ms > 0 ? static_cast<long long>(nodes * 1000 / static_cast<uint64_t>(ms)) : 0;
    ScoreText s = scoreText(shownScore(bestScore));
    writeOutput("info %stime %lld nodes %llu nps %lld tbhits %llu score %s%d\n", depths, static_cast<long long>(ms),
                static_cast<unsigned long long>(nodes), nps, static_cast<unsigned long long>(searchTablebaseHits()),
                s.prefix, s.value);
}

// The tables are shared hints: a stored move is made only when it is legal here.
bool playable(Move move) {
    if (!stateStackHasRoom()) return false;
    if (currentState->side == White) return isValidMove<White>(move) && isLegalMove<White>(move);
    return isValidMove<Black>(move) && isLegalMove<Black>(move);
}

void pvText(const Move* line, char* text, size_t capacity) {
    size_t n = 0;
    text[0] = '\0';
    for (int i = 0; i < 65 && line[i] != 0; ++i) {
        char move[6];
        moveToText(line[i], move);
        size_t length = std::strlen(move);
        if (n + length + 2 > capacity) break;
        if (n > 0) text[n++] = ' ';
        std::memcpy(text + n, move, length + 1);
        n += length;
    }
}

bool isRootLegal(Move move, const Move* legal, int count) {
    for (int i = 0; i < count; ++i)
        if (legal[i] == move) return true;
    return false;
}

// Appends the move to pvLine and makes it. The line ends after a move whose
// position the searches score as drawn by rule (a repetition within the
// fifty-move count, the game's moves included, or the count reaching 100),
// so no printed line continues past a draw.
void playPvMove(Move move) {
    pvLine[pvIndex++] = move;
    makeMoveAnySide(move);
    if (drawnByRule()) pvLine[pvIndex] = 0;
    else walkPv();
    unmakeMoveAnySide(move);
}

// pvLine from the root: first, then the stored moves (at most 64 in all).
void readPv(Move first) {
    pvLimit = 64;
    pvIndex = 0;
    evaluate();
    playPvMove(first);
}

}  // namespace

void walkPv() {
    int limit = pvLimit < 64 ? pvLimit : 64;
    if (pvIndex >= limit) {
        pvLine[pvIndex] = 0;
        return;
    }
    // The entries' moves are chosen before evaluating, as the walk's order has it.
    Move move = deepestStoredMove(currentState->key);
    evaluate();
    if (move == 0 || !playable(move)) {
        pvLine[pvIndex] = 0;
        return;
    }
    playPvMove(move);
}

void reportLine(int depth, int alpha, int beta, int score) {
    if (!printing) return;
    int sel = reachedPlies();
    Move first = bestMove != 0 ? bestMove : static_cast<Move>(rootMoves[0].move);
    if (first == 0) return;
    readPv(first);
    char text[64 * 6 + 8];
    pvText(pvLine, text, sizeof text);
    // The tables' result at their root is exact, whatever window the search had.
    const int shown = shownScore(score);
    ScoreText s = scoreText(shown);
    const char* bound = shown != score ? "" : score >= beta ? " lowerbound" : score <= alpha ? " upperbound" : "";
    writeOutput("info depth %d seldepth %d score %s%d%s nodes %llu nps %lld tbhits %llu pv %s\n", depth, sel,
                s.prefix, s.value, bound, static_cast<unsigned long long>(totalNodes()),
                static_cast<long long>(nodesPerSecond()), static_cast<unsigned long long>(searchTablebaseHits()),
                text);
}

void reportMultiPv(int depth, int last) {
    if (!printing) return;
    for (int i = 0; i < options.multiPv && i < MultiPvCapacity; ++i) {
        uint32_t entry = multiPvList[i];
        Move move = static_cast<Move>(entry & 0xFFFF);
        if (move == 0) break;
        int score = static_cast<int16_t>(entry >> 16);
        readPv(move);
        char text[64 * 6 + 8];
        pvText(pvLine, text, sizeof text);
        ScoreText s = scoreText(shownScore(score));
        writeOutput("info multipv %d depth %d score %s%d nodes %llu nps %lld tbhits %llu pv %s\n", i + 1,
                    i > last ? depth - 1 : depth, s.prefix, s.value, static_cast<unsigned long long>(totalNodes()),
                    static_cast<long long>(nodesPerSecond()), static_cast<unsigned long long>(searchTablebaseHits()),
                    text);
    }
}

void reportBestMove() {
    updateOwnClock();
    if (!printing) return;
    currentState = &stateStack[0];
    // A bestmove line is never illegal: a missing or stale best move gives way to
    // the first legal move; without any legal move the game is over.
    Move legal[LegalMoveCapacity];
    int count = listLegalMoves(legal);
    if (count == 0) {
        writeOutput("bestmove (none)\n");
        return;
    }
    writeFinalLine();
    Move move = bestMove;
    if (!isRootLegal(move, legal, count)) move = legal[0];
    evaluate();
    makeMoveAnySide(move);
    pvLimit = 1;
    pvIndex = 0;
    walkPv();
    unmakeMoveAnySide(move);
    char text[6], ponder[6];
    moveToText(move, text);
    if (pvLine[0] != 0) {
        moveToText(pvLine[0], ponder);
        writeOutput("bestmove %s ponder %s\n", text, ponder);
    } else {
        writeOutput("bestmove %s\n", text);
    }
}

void reportCurrentMove(Move move, int number) {
    char text[6];
    moveToText(move, text);
    std::snprintf(pendingInfo, sizeof pendingInfo, "info currmove %s currmovenumber %d\n", text, number);
}

void reportDepth(int plies) { writeOutput("info depth %d\n", plies); }

void startProgressClock(int64_t now) {
    lastInfoPrint = now;
    pendingInfo[0] = '\0';
}

void reportProgress(int64_t now) {
    if (printing && now - searchStart > 5000 && now - lastInfoPrint > 1000) {
        lastInfoPrint = now;
        if (pendingInfo[0] != '\0') {
            writeOutput("%s", pendingInfo);
            pendingInfo[0] = '\0';
        }
    }
}
