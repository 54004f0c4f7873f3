// The test mode: every position of op.epd searched to a fixed depth, with its
// time, the geometric mean of the times so far and the node rate. Reports and
// input polls are off for the run only: the engine answers as before afterwards.
#include "driver/test_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "driver/engine_state.h"
#include "board/fen.h"
#include "board/movegen.h"
#include "eval/evaluate.h"
#include "parallel/process_model.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "search/root_search.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/time_control.h"

namespace {

constexpr int MaxTestPositions = 4000;

// Both kings on the board, the side not to move not in check and a legal move
// to play: anything else cannot be searched.
bool searchable() {
    if (__builtin_popcountll(board.bitboards[WhiteKing]) != 1 || __builtin_popcountll(board.bitboards[BlackKing]) != 1)
        return false;
    evaluate();
    int them = currentState->side ^ 1;
    if ((currentState->attacks[currentState->side] & board.bitboards[WhiteKing + them]) != 0) return false;
    Move legal[LegalMoveCapacity];
    return listLegalMoves(legal) > 0;
}

}  // namespace

TestSearchResult searchTestPosition(const char* fen, int plies) {
    TestSearchResult result = {false, 0, 0};
    if (!readFen(fen) || !searchable()) return result;
    buildRootMoveList();
    limits.hardLimit = limits.targetTime = 100000000;
    limits.movetimeGiven = true;
    noTimeLimit = false;
    limits.maxDepth = 127;
    limits.nodeLimit = 0;
    limits.mateMoves = 0;
    limits.waitForStop = false;
    stopRequested = false;
    nodeCount = 0;
    lastPollNodes = 0;
    searchStart = tickCount();
    // As for "go": the node totals start from 0 and the children help.
    beginParallelSearch();
    // Depths beyond the state stack's reach are not searched.
    int lastDepth = plies >= 63 ? 126 : plies <= 2 ? 4 : 2 * plies;  // no overflow for any plies
    try {
        for (int d = 4;; d += 2) {
            lastIterationDepth = d;
            searching = true;
            runRootSearch(-MateScore, MateScore, d);
            if (d >= lastDepth) break;
        }
    } catch (const SearchAborted&) {
        // Nothing but the depth can end these searches; the root is set up again anyway.
    }
    endParallelSearch();
    searching = false;
    currentState = &stateStack[0];
    result.searched = true;
    result.nodes = totalNodes();
    result.elapsed = tickCount() - searchStart;
    return result;
}

void testMode(int plies) {
    FILE* file = std::fopen("op.epd", "r");
    if (!file) {
        writeOutput("File not found\n");
        return;
    }
    const bool savedPrinting = printing, savedPolling = inputPolling;
    printing = false;
    inputPolling = false;
    int count = 0;
    uint64_t totalTime = 1, totalNodeCount = 0;
    double logSum = 0;
    while (count < MaxTestPositions && std::fgets(commandLine, CommandLineSize, file)) {
        size_t length = std::strcspn(commandLine, "\r\n");
        bool wholeLine = commandLine[length] != '\0' || std::feof(file);
        commandLine[length] = '\0';
        // The rest of an over-long line is not a position.
        if (!wholeLine) {
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') {}
        }
        if (commandLine[0] == '\0') continue;
        TestSearchResult r = searchTestPosition(commandLine, plies);
        if (!r.searched) continue;
        ++count;
        totalTime += static_cast<uint64_t>(std::max<int64_t>(r.elapsed, 0));
        totalNodeCount += r.nodes;
        // A position done within the clock's tick counts as 1 ms: ln(0) would pin the mean at 0.
        logSum += std::log(static_cast<double>(std::max<int64_t>(r.elapsed, 1)));
        uint64_t rate = totalNodeCount * 1000 / totalTime;
        double mean = std::exp(logSum / count);
        writeOutput("Position %d: %d [%.0f, %llu]\n", count, static_cast<int>(r.elapsed), mean,
                    static_cast<unsigned long long>(rate));
    }
    std::fclose(file);
    printing = savedPrinting;
    inputPolling = savedPolling;
    if (count == 0) writeOutput("Empty file\n");
}
