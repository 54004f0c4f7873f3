// Iterative deepening over the root: the root move list, the stored-result
// instant answer, aspiration windows, the root of one iteration and multi-PV.
#include "search/root_search.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "board/legality.h"
#include "board/make_move.h"
#include "board/move_picker.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "parallel/parallel_counters.h"
#include "parallel/process_model.h"
#include "parallel/tablebase_sharing.h"
#include "platform/clock.h"
#include "search/hash_table.h"
#include "search/node_rules.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/search_poll.h"
#include "search/singular_test.h"
#include "search/tablebase_root.h"
#include "search/time_control.h"

RootMove rootMoves[RootMoveCapacity + 1];
int rootMoveCount = 0;
uint32_t multiPvList[MultiPvCapacity];

Move bestMove = 0;
int bestScore = 0;
int prevScore = -MateScore;
int lastIterationDepth = DepthLimit;
int lastRootScore = 0;
int lastExactScore = 0;
int timeFigure = 0;
uint64_t nodesPerMs = 0;
int instantCount = 0;
RootFlags rootFlags = {};
RootFlags lastRootFlags = {};
Move previousOwnMove = 0;
bool resultPending = false;
SearchSummary searchSummary = {};

int reachedPlies() {
    int n = 0;
    while (n < 126 && stateStack[n + 1].attacks[0] != 0) ++n;
    return n;
}

namespace {

// The deepest reach of the running iteration, over the root moves searched so far.
int iterationReach = 0;

// The root as it was before the first iteration: an aborted search is restored from it.
struct RootCopy {
    PositionState record;
    Board board;
    int keyCount;
    uint64_t keys[KeyHistorySize];
    Move killers[16][2];
};
RootCopy rootCopy;

// Singular result of the first root move in the running root search, for the PV hash.
int rootSingularBound = 0;
int rootSingularDepth = 0;

// Clears records 1..127. A line reaches its records in order and gives each a
// key, so past the first record without a key nothing was written since the
// last clearing; only the restored killers (the first 16 records) can sit in
// a record without a key. Clearing just the written prefix saves most of
// the 190 KB per root move. The slider attack sets and the move list are
// left: make-move writes the set of every slider it leaves on the board, and
// a list is read only up to the end its generator wrote, so of each record
// only the fields between them (a tenth of it) are cleared.
// The reach of the line searched last is kept for the seldepth first.
void clearPlyRecords() {
    iterationReach = std::max(iterationReach, reachedPlies());
    int end = 1;
    while (end < StateStackSize && stateStack[end].key != 0) ++end;
    if (end < 17) end = 17;
    constexpr size_t first = offsetof(PositionState, key);
    constexpr size_t bytes = offsetof(PositionState, moveList) - first;
    static_assert(offsetof(PositionState, sliderAttacks) < first, "the attack sets come first");
    for (int i = 1; i < end; ++i) std::memset(reinterpret_cast<char*>(&stateStack[i]) + first, 0, bytes);
}

uint32_t multiPvWord(Move move, int score) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(score)) << 16) | move;
}
Move multiPvMove(uint32_t word) { return static_cast<Move>(word & 0xFFFF); }
int multiPvScore(uint32_t word) { return static_cast<int16_t>(word >> 16); }

// Moves the multi-PV entry at index i up past every earlier entry with a lower score.
void raiseMultiPvEntry(int i) {
    uint32_t word = multiPvList[i];
    while (i > 0 && multiPvScore(multiPvList[i - 1]) < multiPvScore(word)) {
        multiPvList[i] = multiPvList[i - 1];
        --i;
    }
    multiPvList[i] = word;
}

// The report hooks: nothing is written while printing is off or no driver listens.
void announceCurrentMove(Move move, int number) {
    if (printing && searchHooks.currentMove != nullptr) searchHooks.currentMove(move, number);
}
void announceDepth(int depth) {
    if (printing && searchHooks.depthStarted != nullptr) searchHooks.depthStarted(depth / 2);
}
void reportLine(int plies, int alpha, int beta, int score) {
    if (printing && searchHooks.iterationLine != nullptr) searchHooks.iterationLine(plies, alpha, beta, score);
}
void reportMultiPv(int plies, int last) {
    if (printing && searchHooks.multiPvLines != nullptr) searchHooks.multiPvLines(plies, last);
}

// The end of a search: the bestmove line now, or when "stop" or "ponderhit"
// comes if the search was told to wait for it.
void endSearch(bool stopped) {
    searchSummary.timeMs = std::max<int64_t>(tickCount() - searchStart, 0);
    endParallelSearch();
    searching = false;
    resultPending = !stopped && limits.waitForStop;
    if (!resultPending && searchHooks.finalReport != nullptr) searchHooks.finalReport();
}

// An iteration of depth half-plies has ended with its result.
void completeIteration(int depth) {
    searchSummary.depth = depth / 2;
    searchSummary.selDepth = std::max(iterationReach, reachedPlies());
}

int elapsedMs() {
    int64_t elapsed = tickCount() - searchStart;
    return static_cast<int>(std::clamp<int64_t>(elapsed, 0, INT32_MAX));
}

// The time the search counts as used, and the node rate behind it.
void updateTimeFigure(int64_t estimate) {
    int64_t figure = std::max<int64_t>(elapsedMs(), estimate);
    timeFigure = static_cast<int>(std::min<int64_t>(figure, INT32_MAX));
    nodesPerMs = nodeCount / static_cast<uint64_t>(std::max(timeFigure, 1));
}

// The quiet move without kind flags that undoes the engine's previous move.
bool undoesPreviousMove(Move move) {
    return previousOwnMove != 0 && isPlainQuiet(move) &&
           makeMoveCode(moveTo(move), moveFrom(move)) == previousOwnMove;
}

// The position after the move reaches the fifty-move limit or repeats one of the game.
template <int Us>
bool moveDrawsByRule(Move move) {
    makeMove<Us>(move);
    const bool drawn = drawnByRule();
    unmakeMove<Us>(move);
    return drawn;
}

// The root record's picker state, as the root move list sets it.
template <int Us>
void setRootPicker() {
    currentState->stage = inCheck<Us>() ? StageEvasions : StageOrdinary;
    currentState->pickFlags = 0;
    loadCounterMoves();
}

template <int Us>
int exclusionAtRoot(int beta, int depth, Move excluded) {
    return inCheck<Us>() ? exclusionInCheck<Us>(excluded, beta, depth) : exclusionSearch<Us>(beta, depth, excluded);
}

bool searchMoveListed(Move move) {
    for (int i = 0; i < limits.searchMovesCount; ++i)
        if (limits.searchMoves[i] == move) return true;
    return false;
}

// Stable selection sort of the root list by ordering score, highest first.
void sortRootMoves() {
    for (int i = 0; i < rootMoveCount; ++i) {
        int best = i;
        for (int j = i + 1; j < rootMoveCount; ++j)
            if (rootMoves[j].score > rootMoves[best].score) best = j;
        std::rotate(rootMoves + i, rootMoves + best, rootMoves + best + 1);
    }
}

}  // namespace

AspirationResult widenAspiration(AspirationWindow& w, int value) {
    if (value <= w.alpha) {
        w.alpha = std::max(w.alpha - w.delta, -MateScore);
        w.delta *= 2;
        return AspirationResult::FailLow;
    }
    if (value >= w.beta) {
        w.beta = std::min(w.beta + w.delta, MateScore);
        w.delta *= 2;
        return AspirationResult::FailHigh;
    }
    return AspirationResult::Inside;
}

AspirationWindow firstAspirationWindow(int previous) {
    return {std::max(previous - 16, -MateScore), std::min(previous + 16, MateScore), 16};
}

void saveRootCopy() {
    rootCopy.record = stateStack[0];
    rootCopy.board = board;
    rootCopy.keyCount = std::clamp(keyHistoryCount, 0, KeyHistorySize - 1);
    std::memcpy(rootCopy.keys, keyHistory, sizeof(uint64_t) * (rootCopy.keyCount + 1));
    for (int i = 0; i < 16; ++i) {
        rootCopy.killers[i][0] = stateStack[1 + i].killers[0];
        rootCopy.killers[i][1] = stateStack[1 + i].killers[1];
    }
}

void restoreRootCopy() {
    stateStack[0] = rootCopy.record;
    currentState = &stateStack[0];
    board = rootCopy.board;
    keyHistoryCount = rootCopy.keyCount;
    std::memcpy(keyHistory, rootCopy.keys, sizeof(uint64_t) * (rootCopy.keyCount + 1));
    for (int i = 0; i < 16; ++i) {
        stateStack[1 + i].killers[0] = rootCopy.killers[i][0];
        stateStack[1 + i].killers[1] = rootCopy.killers[i][1];
    }
}

void clearRootBookkeeping() {
    bestMove = 0;
    bestScore = 0;
    lastRootScore = 0;
    lastExactScore = 0;
    timeFigure = 0;
    nodesPerMs = 0;
    instantCount = 0;
    rootFlags = {};
    lastRootFlags = {};
    lastIterationDepth = DepthLimit;
    rootMoveCount = 0;
    rootMoves[0] = {};
    rootTablebase = {};
}

template <int Us>
void rootMoveList() {
    Move hashMove = 0;
    int hashDepth = -1;
    if (TransEntry t; probeTrans(t) && t.move != 0) {
        hashMove = t.move;
        hashDepth = t.lowDepth;
    }
    if (PvEntry p; peekPv(currentState->key, p) && p.move != 0 && p.depth > hashDepth) hashMove = p.move;

    setRootPicker<Us>();
    Move moves[RootMoveCapacity];
    int count = 0;
    for (Move m; (m = pickMove<Us>()) != 0;) {
        if (!isLegalMove<Us>(m)) continue;
        if (count < RootMoveCapacity) moves[count++] = m;
    }
    // A searchmoves list that names no legal move of this position restricts
    // nothing: the search must still end with a bestmove line.
    if (limits.searchMovesActive) {
        int kept = 0;
        for (int i = 0; i < count; ++i)
            if (searchMoveListed(moves[i])) moves[kept++] = moves[i];
        if (kept > 0) count = kept;
        else limits.searchMovesActive = false;
    }
    // In the tables, only the moves that keep the best result are searched.
    count = keepTablebaseRootMoves(moves, count);
    for (int i = 1; i < count; ++i) {
        if (moves[i] == hashMove) {
            std::rotate(moves, moves + i, moves + i + 1);
            break;
        }
    }
    rootMoveCount = count;
    for (int i = 0; i < count; ++i) {
        currentState->moveList[i] = moves[i];
        rootMoves[i] = {moves[i], 0, 0, 0};
    }
    currentState->moveList[count] = 0;
    rootMoves[count] = {};
}

template <int Us>
int rootSearch(int alpha, int beta, int depth) {
    constexpr int Them = Us ^ 1;
    const int alpha0 = alpha;
    const int startNodes = static_cast<int>(nodeCount / 1024);
    depth = std::max(depth, 2);
    if (rootMoveCount == 0) return 0;
    announceDepth(depth);

    sortRootMoves();
    for (int i = 0; i < rootMoveCount; ++i) rootMoves[i].score = rootMoves[i].stage = rootMoves[i].unused = 0;
    rootMoves[0].score = 2;

    currentState->hashMove = 0;
    Move hashMove = 0;
    evaluate();
    const Move first = static_cast<Move>(rootMoves[0].move);
    const int prev = prevScore;
    const int prevDepth = std::max(depth - 2, 0);
    const bool rootInCheck = inCheck<Us>();
    // Through a pipe the lines of a new best move start at 7 plies; a console sees them all.
    const bool reportAll = depth >= 14 || reportEveryBestMove;
    setRootPicker<Us>();
    rootSingularBound = rootSingularDepth = 0;

    RootMove list[RootMoveCapacity + 1];
    std::memcpy(list, rootMoves, sizeof(RootMove) * (rootMoveCount + 1));
    int count = 0;
    for (int index = 0; index < rootMoveCount; ++index) {
        const Move move = static_cast<Move>(list[index].move);
        if (!isLegalMove<Us>(move)) continue;
        ++count;
        clearPlyRecords();
        announceCurrentMove(move, count);
        if (alpha >= 0 && currentState->fiftyCount >= 2 && undoesPreviousMove(move)) continue;

        const bool checks = givesCheck<Us>(move);
        int extension = checks ? 2 : (passedPawnPush<Us>(move) && depth < 16) ? 2 : 0;

        // The previous iteration stands in for the hash entry of the first move.
        const int r = singularTestDepth(depth);
        if (move == first && depth >= 12 && prev > alpha && prevDepth >= r) {
            int b1 = keepAboveMated(prev - singularFirstMargin(depth));
            if (exclusionAtRoot<Us>(b1, r, first) < b1) {
                extension = std::max(extension, 1);
                rootFlags.singularLevel = 1;
                rootSingularDepth = r;
                rootSingularBound = b1 - 1;
                int b2 = keepAboveMated(prev - singularSecondMargin(depth));
                if (exclusionAtRoot<Us>(b2, r, first) < b2) {
                    extension = std::max(extension, 2);
                    rootFlags.singularLevel = 2;
                    rootSingularBound = b2 - 1;
                }
            }
        }

        const int newDepth = depth - 2 + extension;
        int reducedDepth = newDepth;
        const bool quiet = isQuietMove(move);
        if (quiet && !checks && count > 3 && depth >= 6 && extension == 0)
            reducedDepth = std::max(newDepth + 1 - floorLog2(count), 3);

        makeMove<Us>(move);
        int v;
        if (reducedDepth <= 1 || move == first) {
            v = -pvSearch<Them>(-beta, -alpha, reducedDepth, extensionFlags(extension));
        } else {
            v = -scoutSearch<Them>(-alpha, reducedDepth, extensionFlags(extension) | ChildFlags);
            if (v > alpha) {
                // Marks the failing move itself for the next iteration's ordering.
                rootMoves[index].score = 1;
                Move remembered = bestMove;
                bestMove = move;
                rootFlags.firstMoveStable = 0;
                runningRootReSearch = {move, static_cast<int16_t>(depth), 0};
                v = -pvSearch<Them>(-beta, -alpha, newDepth, extensionFlags(extension));
                runningRootReSearch = {};
                if (v <= alpha) bestMove = remembered;
            }
        }
        unmakeMove<Us>(move);

        if (v > alpha) {
            if (move != first) {
                rootMoves[index].score = count + 3;
                rootFlags.bestMoveChanged = 1;
            }
            rootFlags.firstMoveFailedLow = 0;
            bestMove = move;
            bestScore = v;
            storeLower(move, v, depth);
            if (reportAll) reportLine(depth / 2, alpha0, beta, v);
            hashMove = move;
            currentState->hashMove = move;
            if (v >= beta) return v;
            alpha = v;
        } else if (move == first) {
            rootFlags.firstMoveFailedLow = 1;
            rootFlags.aspirationFailedHigh = 0;
            rootFlags.singularLevel = 0;
            if (reportAll) reportLine(depth / 2, alpha0, beta, v);
        }
    }

    if (count == 0 && !rootInCheck) {
        storeUpper(0, MaxHashDepth);
        storeLower(0, 0, MaxHashDepth);
        storePv(0, 0, MaxHashDepth, 0, 0, 0);
        return 0;
    }
    if (!limits.searchMovesActive) storeUpper(alpha, depth);
    if (alpha == alpha0) return alpha;
    storeLower(hashMove, alpha, depth);
    if (hashMove != first) rootSingularDepth = 0;
    if (!limits.searchMovesActive)
        storePv(hashMove, alpha, depth, rootSingularBound, rootSingularDepth,
                static_cast<int>(nodeCount / 1024) - startNodes);
    return alpha;
}

template <int Us>
int multiPvSearch(int depth) {
    constexpr int Them = Us ^ 1;
    announceDepth(depth);
    int worst = MateScore;
    int i = 0;
    for (; i < options.multiPv && i < MultiPvCapacity && multiPvMove(multiPvList[i]) != 0; ++i) {
        Move move = multiPvMove(multiPvList[i]);
        multiPvList[i] = move;
        announceCurrentMove(move, i + 1);
        int extension = passedPawnPush<Us>(move) && depth < 16 ? 2 : 0;
        makeMove<Us>(move);
        int v = -pvSearch<Them>(-MateScore, MateScore, depth - 2 + extension, extensionFlags(extension));
        unmakeMove<Us>(move);
        multiPvList[i] = multiPvWord(move, v);
        worst = std::min(worst, v);
        raiseMultiPvEntry(i);
        bestMove = multiPvMove(multiPvList[0]);
        // The final report line reads bestScore: keep it with the best variation.
        bestScore = multiPvScore(multiPvList[0]);
        currentState->evaluation = static_cast<int16_t>(bestScore);
        reportMultiPv(depth / 2, i);
    }
    const int last = options.multiPv - 1;
    for (int j = i; j < MultiPvCapacity && multiPvMove(multiPvList[j]) != 0; ++j) {
        Move move = multiPvMove(multiPvList[j]);
        multiPvList[j] = move;
        announceCurrentMove(move, j + 1);
        int extension = passedPawnPush<Us>(move) && depth < 16 ? 2 : 0;
        makeMove<Us>(move);
        int v = -scoutSearch<Them>(-worst, depth - 2 + extension, extensionFlags(extension) | ChildFlags);
        if (v > worst)
            v = -pvSearch<Them>(-MateScore, -worst, depth - 2 + extension, extensionFlags(extension));
        unmakeMove<Us>(move);
        multiPvList[j] = multiPvWord(move, v);
        if (v > worst) {
            uint32_t word = multiPvList[j];
            std::memmove(multiPvList + last + 1, multiPvList + last, sizeof(uint32_t) * (j - last));
            multiPvList[last] = word;
            raiseMultiPvEntry(last);
            bestMove = multiPvMove(multiPvList[0]);
            bestScore = multiPvScore(multiPvList[0]);
            currentState->evaluation = static_cast<int16_t>(bestScore);
            worst = multiPvScore(multiPvList[last]);
            reportMultiPv(depth / 2, j);
        }
    }
    return currentState->evaluation;
}

namespace {

// The stored-result answer: true when the search is over without iterating.
template <int Us>
bool instantAnswer(const PvEntry& stored, int64_t& estimate) {
    const int f = stored.depth, s = stored.value;
    if (!(f >= lastIterationDepth - 8 && lastRootScore >= lastExactScore && s >= lastExactScore &&
          timeFigure != 0 && nodesPerMs != 0)) {
        timeFigure = 0;
        return false;
    }
    int64_t target = limits.targetTime;
    if (stored.singularDepth >= singularTestDepth(f) && stored.singularBound < s - 10) {
        lastRootFlags.firstMoveStable = 1;
        lastRootFlags.singularLevel = 1;
        target = int64_t(limits.targetTime) * 30 / 100;
        if (stored.singularBound < s - 20) {
            lastRootFlags.singularLevel = 2;
            target = int64_t(limits.targetTime) * 20 / 100;
        }
    }
    estimate = static_cast<int64_t>(stored.nodes) * 1024 / static_cast<int64_t>(nodesPerMs);
    estimate = std::min<int64_t>(estimate, timeFigure);
    if (estimate < 0) estimate = 0;
    timeFigure = static_cast<int>(estimate);
    if (estimate < target || noTimeLimit) return false;
    ++instantCount;
    if (estimate == 0) {
        instantCount = 0;
    } else if (instantCount > 2) {
        nodesPerMs = 0;
        timeFigure = 0;
        estimate = 0;
        return false;
    }
    const Move first = static_cast<Move>(rootMoves[0].move);
    if (s > 0 && currentState->fiftyCount >= 2 && undoesPreviousMove(first)) return false;
    if (moveDrawsByRule<Us>(first)) return false;
    lastIterationDepth = f;
    lastExactScore = lastRootScore = s;
    bestMove = first;
    return true;
}

template <int Us>
int aspirationLoop(int& h, int lastDepth, int64_t estimate) {
    AspirationWindow w = firstAspirationWindow(prevScore);
    for (;;) {
        int v = rootSearch<Us>(w.alpha, w.beta, h);
        AspirationResult result = widenAspiration(w, v);
        if (result == AspirationResult::Inside) {
            lastExactScore = lastRootScore = v;
            return v;
        }
        if (result == AspirationResult::FailLow) {
            rootFlags.firstMoveFailedLow = 1;
            rootFlags.aspirationFailedHigh = 0;
            lastRootFlags.scoreDropped = rootFlags.scoreDropped;
            lastRootFlags.bestMoveChanged = rootFlags.bestMoveChanged;
            lastRootFlags.singularLevel = rootFlags.singularLevel;
            lastRootFlags.firstMoveFailedLow = 1;
            lastRootFlags.aspirationFailedHigh = 0;
        } else {
            rootFlags.aspirationFailedHigh = 1;
            rootFlags.firstMoveFailedLow = 0;
            rootFlags.firstMoveStable = 1;
            rootFlags.bestMoveChanged = 0;
            rootFlags.singularLevel = std::max(rootFlags.singularLevel, 1);
            lastIterationDepth = h;
            updateTimeFigure(estimate);
            if (h + 2 < lastDepth) h += 2;
            instantCount = 0;
            pollAtRoot();
            clearPlyRecords();
            lastRootFlags = rootFlags;
        }
        lastRootFlags.firstMoveStable = rootFlags.firstMoveStable;
        lastRootScore = v;
        if (w.delta >= AspirationLimit) break;
    }
    int v = rootSearch<Us>(-MateScore, MateScore, h);
    lastExactScore = lastRootScore = v;
    return v;
}

}  // namespace

template <int Us>
void iterativeDeepening() {
    advanceDate(false);
    int startDepth = 2;
    int64_t estimate = 0;
    nodeCount = 0;
    lastPollNodes = 0;
    startTablebaseHitCount();
    runningRootReSearch = {};
    searchSummary = {};
    iterationReach = 0;

    if (currentState != &stateStack[0]) stateStack[0] = *currentState;
    currentState = &stateStack[0];
    evaluate();
    saveRootCopy();
    // The children may search from here on; every way out below ends that
    // (a restart thrown through here ends it in restartProcesses).
    beginParallelSearch();

    try {
        rootMoveList<Us>();
        if (options.multiPv > 1) {
            int n = std::min(rootMoveCount, MultiPvCapacity - 1);
            for (int i = 0; i < n; ++i) multiPvList[i] = rootMoves[i].move;
            multiPvList[n] = 0;
        }
        bestMove = static_cast<Move>(rootMoves[0].move);
        if (rootMoveCount == 0) {
            endSearch(false);
            return;
        }
        if (!noTimeLimit && rootMoveCount == 1) {
            int v = rootSearch<Us>(-MateScore, MateScore, 4);
            completeIteration(4);
            lastIterationDepth = DepthLimit;
            reportLine(6, -MateScore, MateScore, v);
            endSearch(false);
            return;
        }

        rootFlags = {};
        lastRootFlags = {};
        prevScore = -MateScore;

        PvEntry stored = {};
        const bool found = peekPv(currentState->key, stored);
        const Move first = static_cast<Move>(rootMoves[0].move);
        if (found && stored.move != 0 && isValidMove<Us>(stored.move) && stored.move == first && stored.depth > 0 &&
            options.multiPv == 1) {
            bestScore = prevScore = stored.value;
            if (options.pvHashOption) {
                searchSummary.depth = stored.depth / 2;
                reportLine(stored.depth / 2, -MateScore, MateScore, stored.value);
                startDepth = (stored.depth + 2) & ~1;
            }
            if (instantAnswer<Us>(stored, estimate)) {
                searchSummary.depth = stored.depth / 2;
                endSearch(false);
                return;
            }
        } else {
            timeFigure = 0;
        }

        // Iterations stop short of the depth the state stack and the u8 depth fields hold.
        const int lastDepth = std::min(limits.maxDepth, DepthLimit);
        for (int h = startDepth; h < lastDepth; h += 2) {
            clearPlyRecords();
            iterationReach = 0;
            rootFlags.firstMoveStable = 1;
            rootFlags.singularLevel = rootFlags.firstMoveFailedLow = 0;
            rootFlags.aspirationFailedHigh = rootFlags.bestMoveChanged = 0;
            int v;
            if (options.multiPv > 1) {
                v = multiPvSearch<Us>(h);
            } else if (h >= 14 && options.aspirationOption) {
                v = aspirationLoop<Us>(h, lastDepth, estimate);
            } else {
                v = rootSearch<Us>(-MateScore, MateScore, h);
                lastExactScore = lastRootScore = v;
            }
            rootFlags.scoreDropped = v < prevScore - 50;
            lastRootFlags = rootFlags;
            completeIteration(h);
            lastIterationDepth = h;
            updateTimeFigure(estimate);
            prevScore = v;
            instantCount = 0;
            pollAtRoot();
            if (mateLimitReached(v)) break;
        }
    } catch (const SearchAborted&) {
        if (runningRootReSearch.move != 0) {
            ++parallelCounters.rootFailHighsUnfinished;
            lastUnfinishedFailHigh = runningRootReSearch;
            lastUnfinishedFailHigh.search = parallelCounters.searches;
            runningRootReSearch = {};
        }
        restoreRootCopy();
        endSearch(stopRequested);
        return;
    }
    endSearch(false);
}

void startSearch() {
    if (currentState->side == White) iterativeDeepening<White>();
    else iterativeDeepening<Black>();
}

void buildRootMoveList() {
    if (currentState->side == White) rootMoveList<White>();
    else rootMoveList<Black>();
}

int runRootSearch(int alpha, int beta, int depth) {
    return currentState->side == White ? rootSearch<White>(alpha, beta, depth) : rootSearch<Black>(alpha, beta, depth);
}

template void iterativeDeepening<White>();
template void iterativeDeepening<Black>();
template void rootMoveList<White>();
template void rootMoveList<Black>();
template int rootSearch<White>(int, int, int);
template int rootSearch<Black>(int, int, int);
template int multiPvSearch<White>(int);
template int multiPvSearch<Black>(int);
