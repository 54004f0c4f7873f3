// History and counter-move tables, their update rules, the quiet-move scorer
// and the staged picker.
#include "board/move_picker.h"

#include <cstring>
#include <utility>

#include "board/legality.h"
#include "board/movegen.h"

// Decides the order in which a node's moves are searched and learns from cut-offs. pickMove
// resumes at the stage kept in the current state record and generates each batch when the sources
// before it are used up. A cut-off feeds the record's killers and the two global tables, which
// later picks read back. The update functions index the tables by the piece on the board, so the
// cutting move must be taken back and its node's record current.
uint16_t historyTable[16][64];
Move counterMoveTable[16][64][2];

void clearOrderingTables() {
    for (auto& row : historyTable)
        for (uint16_t& h : row) h = HistoryCleared;
    std::memset(counterMoveTable, 0, sizeof counterMoveTable);
}

// The history ratio divides by the try count: the tables must be valid before
// the first new-game reset too.
[[maybe_unused]] static const bool orderingTablesReady = (clearOrderingTables(), true);

// The scan keeps the best word in a register and picks with conditional moves:
// which word wins is data, and a branch on it would mispredict often.
Move selectBestMove(MoveWord*& cursor) {
    // The chosen word is swapped to the front, so the words before cursor are those already
    // returned, in order. Scores 5, 9, 7 become 9, 5, 7 after the first call and 9, 7, 5 after the
    // second. addHistoryFailuresBefore relies on this prefix.
    MoveWord* const first = cursor;
    int32_t bestWord = static_cast<int32_t>(*first);
    if ((bestWord & 0xFFFF) == 0) return 0;
    MoveWord* best = first;
    for (MoveWord* p = first + 1;; ++p) {
        const int32_t word = static_cast<int32_t>(*p);
        if ((word & 0xFFFF) == 0) break;
        const bool better = word > bestWord;
        best = better ? p : best;
        bestWord = better ? word : bestWord;
    }
    *best = *first;
    *first = static_cast<MoveWord>(bestWord);
    ++cursor;
    return static_cast<Move>(bestWord & 0xFFFF);
}

void scoreQuietMoves(MoveWord* list) {
    const Move* killers = currentState->killers;
    for (MoveWord* p = list; (*p & 0xFFFF) != 0; ++p) {
        Move m = static_cast<Move>(*p & 0xFFFF);
        if (!isQuietMove(m)) continue;
        uint32_t score;
        if (m == killers[0]) score = 0xFF;
        else if (m == killers[1]) score = 0xFE;
        else score = historyRatio(historyTable[board.squares[moveFrom(m)]][moveTo(m)]);
        *p |= score << 16;
    }
}

namespace {

// The tests a killer or counter move passes before it is handed out.
template <int Us>
bool usableStoredMove(Move m) {
    // Zero is an empty slot. The move may stem from another position; if its destination is
    // occupied here, it belongs to the capture stages.
    return m != 0 && isQuietMove(m) && isValidMove<Us>(m);
}

// Moves to bad captures (failing the exchange test at 0) to the front; returns
// the first word after them.
template <int Us>
MoveWord* partitionCaptures(MoveWord* list, MoveWord* end) {
    // Signed indices let an empty list, where scan starts at -1, skip the loop. With good g1, g2
    // and bad b1, b2, the list g1 b1 g2 b2 becomes b2 b1 g2 g1 and the result points at g2.
    long front = 0;
    long scan = (end - list) - 1;
    while (scan >= front) {
        if (!seeAtLeast<Us>(static_cast<Move>(list[scan] & 0xFFFF), 0)) {
            std::swap(list[scan], list[front]);
            ++front;  // the word swapped in is tested next
        } else {
            --scan;
        }
    }
    return list + front;
}

void bumpHistory(Move m, uint16_t amount) {
    uint16_t& h = historyTable[board.squares[moveFrom(m)]][moveTo(m)];
    // Both counts are halved before the tries byte would overflow; the mask drops the success bit
    // shifted into it. 101 successes in 255 tries, 0x65FF, becomes 0x327F, 50 in 127, and a
    // success then makes it 51 in 128. Successes stay at or below tries, so the high byte cannot
    // overflow either.
    if ((h & 0xFF) == 255) h = (h >> 1) & 0x7F7F;
    h = static_cast<uint16_t>(h + amount);
}

}  // namespace

// The stage is written before a move is returned, so the next call enters the switch at the
// following source. A source with nothing to offer falls through to the one after it.
template <int Us>
Move pickMove() {
    constexpr int Them = Us ^ 1;
    PositionState* st = currentState;
    switch (st->stage) {
    case StageOrdinary: {
        st->targets = board.bitboards[WhitePieces + Them];
        MoveWord* end = generateCaptures<Us>(st->moveList);
        // From here the list holds the bad captures first, then the good ones from quietStart to
        // the terminator.
        st->quietStart = st->nextMove = partitionCaptures<Us>(st->moveList, end);
        st->stage = StageGoodCaptures;
    }
        [[fallthrough]];
    case StageGoodCaptures:
        if (Move m = selectBestMove(st->nextMove)) return m;
        st->stage = StageKillersNext;
        [[fallthrough]];
    case StageKillersNext:
        st->stage = StageKiller1;
        if (usableStoredMove<Us>(st->killers[0])) return st->killers[0];
        [[fallthrough]];
    case StageKiller1:
        st->stage = StageKiller2;
        if (usableStoredMove<Us>(st->killers[1])) return st->killers[1];
        [[fallthrough]];
    case StageKiller2: {
        st->stage = StageCounter1;
        Move c = st->counterMoves[0];
        if (c != st->killers[0] && c != st->killers[1] && usableStoredMove<Us>(c)) return c;
    }
        [[fallthrough]];
    case StageCounter1: {
        st->stage = StageCounter2;
        Move c = st->counterMoves[1];
        if (c != st->killers[0] && c != st->killers[1] && usableStoredMove<Us>(c)) return c;
    }
        [[fallthrough]];
    case StageCounter2:
        // The good captures are used up, so the quiet moves may overwrite them; the bad ones in
        // front of quietStart stay.
        generateQuietMoves<Us>(st->quietStart);
        st->nextMove = st->quietStart;
        st->stage = StageQuiets;
        [[fallthrough]];
    case StageQuiets:
        for (;;) {
            Move m;
            if (st->pickFlags & PickInListOrder) {
                m = static_cast<Move>(*st->nextMove & 0xFFFF);
                if (m == 0) break;
                ++st->nextMove;
            } else {
                m = selectBestMove(st->nextMove);
                if (m == 0) break;
            }
            // Killers and counter moves had their own stages.
            if (m == st->killers[0] || m == st->killers[1] || m == st->counterMoves[0] ||
                m == st->counterMoves[1])
                continue;
            return m;
        }
        st->stage = StageBadCapturesNext;
        [[fallthrough]];
    case StageBadCapturesNext:
        *st->quietStart = 0;  // the bad captures end where the quiet moves began
        st->nextMove = st->moveList;
        st->stage = StageBadCaptures;
        [[fallthrough]];
    case StageBadCaptures:
        return selectBestMove(st->nextMove);
    case StageEvasions:
        st->targets = ~Bitboard(0);
        generateEvasions<Us>(st->moveList);
        scoreQuietMoves(st->moveList);
        st->nextMove = st->moveList;
        st->stage = StageEvasionList;
        [[fallthrough]];
    case StageEvasionList:
        return selectBestMove(st->nextMove);
    case StageCapturesAndChecks:
        generateCaptures<Us>(st->moveList);
        st->nextMove = st->moveList;
        st->stage = StageForcingCaptures;
        [[fallthrough]];
    case StageForcingCaptures:
        if (Move m = selectBestMove(st->nextMove)) return m;
        st->stage = StageChecksNext;
        [[fallthrough]];
    case StageChecksNext:
        // The forcing captures are used up and their space is reused. generateChecks leaves out
        // the squares of targets, so no capture is handed out twice.
        generateChecks<Us>(st->moveList);
        st->nextMove = st->moveList;
        st->stage = StageChecks;
        [[fallthrough]];
    case StageChecks:
        return selectBestMove(st->nextMove);
    default:
        return 0;
    }
}

template Move pickMove<White>();
template Move pickMove<Black>();

void loadCounterMoves() {
    int to = moveTo(currentState->move);  // a1 when there was no previous move
    const Move* slot = counterMoveTable[board.squares[to]][to];
    // These are copies: table updates made while this node's moves are searched do not change
    // which moves StageQuiets skips.
    currentState->counterMoves[0] = slot[0];
    currentState->counterMoves[1] = slot[1];
}

void updateKillers(Move m) {
    Move* killers = currentState->killers;
    // Keeps the two slots different: from A, B a cut-off by B gives B, A, and one by A changes
    // nothing.
    if (killers[0] != m) {
        killers[1] = killers[0];
        killers[0] = m;
    }
}

void addHistorySuccess(Move m) { bumpHistory(m, 0x0101); }

void addHistoryFailuresBefore(Move m) {
    // Killers and counter moves skipped in StageQuiets lie in this range too and get a try. m
    // stops the walk; its own try comes from addHistorySuccess.
    for (MoveWord* p = currentState->quietStart; p < currentState->nextMove; ++p) {
        Move tried = static_cast<Move>(*p & 0xFFFF);
        if (tried == m || tried == 0) break;
        bumpHistory(tried, 0x0001);
    }
}

void updateCounterMove(Move m) {
    Move previous = currentState->move;
    if (previous == 0) return;
    int to = moveTo(previous);
    Move* slot = counterMoveTable[board.squares[to]][to];
    if (slot[0] != m) {
        slot[1] = slot[0];
        slot[0] = m;
    }
}

void updateOrderingOnCutoff(Move m, bool killerUpdate, bool countFailures) {
    if (killerUpdate) updateKillers(m);
    addHistorySuccess(m);
    // In other stages the span from quietStart to nextMove does not hold the quiet moves tried.
    if (countFailures && currentState->stage == StageQuiets) addHistoryFailuresBefore(m);
    updateCounterMove(m);
}
