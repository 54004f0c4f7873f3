// The staged picker and the ordering tables: every pseudo-legal move handed
// out once, the stage order, the quiet-move scores and the update rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/legality.h"
#include "board/move_picker.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "eval/evaluate.h"
#include "tests/support/epd_files.h"
#include "tests/support/option_globals.h"

namespace {

int sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }
Move mv(const char* from, const char* to, Move kind = MoveNormal) { return makeMoveCode(sq(from), sq(to), kind); }

void setPosition(const std::string& fen) {
    static bool tablesReady = (initTables(), true);
    (void)tablesReady;
    clearGainTable();
    clearOrderingTables();
    ASSERT_TRUE(readFen(fen.c_str())) << fen;
    currentState->evalKey = ~currentState->key;
    evaluate();
    currentState->killers[0] = currentState->killers[1] = 0;
    currentState->counterMoves[0] = currentState->counterMoves[1] = 0;
    currentState->pickFlags = 0;
}

bool white() { return currentState->side == White; }
Move pick() { return white() ? pickMove<White>() : pickMove<Black>(); }
bool legal(Move m) { return white() ? isLegalMove<White>(m) : isLegalMove<Black>(m); }
bool see(Move m) { return white() ? seeAtLeast<White>(m, 0) : seeAtLeast<Black>(m, 0); }
bool checks(Move m) { return white() ? givesCheck<White>(m) : givesCheck<Black>(m); }
MoveWord* quietMoves(MoveWord* list) {
    return white() ? generateQuietMoves<White>(list) : generateQuietMoves<Black>(list);
}
bool inCheck() {
    int us = currentState->side;
    return (currentState->attacks[us ^ 1] & board.bitboards[WhiteKing + us]) != 0;
}

struct Picked {
    Move move;
    int stage;  // the stage while the move would be searched
};

std::vector<Picked> drain(uint8_t stage) {
    currentState->stage = stage;
    std::vector<Picked> out;
    for (int guard = 0; guard < 300; ++guard) {
        Move m = pick();
        if (m == 0) return out;
        out.push_back({m, currentState->stage});
    }
    ADD_FAILURE() << "the picker never returned 0";
    return out;
}

std::vector<std::string> fensOf(const char* file, int step) {
    return readEpdFens(std::string(TOLM_TEST_DATA) + "/" + file, step);
}

// The legal moves the picker must hand out: all of them, every promotion piece included.
std::multiset<Move> expectedMoves() {
    Move moves[LegalMoveCapacity];
    int count = listLegalMoves(moves);
    return std::multiset<Move>(moves, moves + count);
}

bool isUnderpromotion(Move m) { return isPromotion(m) && (m & 0xF000) != PromoteQueen; }

// Killers and counter moves for one run: none, real quiet moves (one counter
// equal to a killer), or stored moves that must be refused.
enum class Stored { None, Valid, Invalid };

void storeOrderingMoves(Stored kind, const std::multiset<Move>& legalMoves) {
    PositionState* st = currentState;
    std::vector<Move> quiet;
    Move capture = 0, special = 0;
    for (Move m : legalMoves) {
        if (isQuietMove(m)) quiet.push_back(m);
        else if (isSpecial(m)) special = m;
        else capture = m;
    }
    if (kind == Stored::Valid && quiet.size() >= 3) {
        st->killers[0] = quiet.back();
        st->killers[1] = quiet.front();
        st->counterMoves[0] = quiet.front();  // equal to a killer: not handed out again
        st->counterMoves[1] = quiet[quiet.size() / 2];
    } else if (kind == Stored::Invalid) {
        // An empty origin, an enemy piece's move, and whatever capture or special move exists.
        int empty = lowestSquare(~occupancy());
        int enemy = lowestSquare(board.bitboards[WhitePieces + (st->side ^ 1)]);
        st->killers[0] = capture ? capture : makeMoveCode(empty, empty ^ 8);
        st->killers[1] = special ? special : makeMoveCode(enemy, lowestSquare(~occupancy()));
        st->counterMoves[0] = makeMoveCode(empty, (empty + 9) & 63);
        st->counterMoves[1] = makeMoveCode(enemy, (enemy + 8) & 63);
    }
}

void expectCompleteRun(const std::string& fen, Stored kind) {
    setPosition(fen);
    std::multiset<Move> expected = expectedMoves();
    storeOrderingMoves(kind, expected);
    const PositionState* st = currentState;
    bool check = inCheck();
    std::vector<Picked> picked = drain(check ? StageEvasions : StageOrdinary);

    std::set<Move> seen;
    std::multiset<Move> legalPicked;
    int lastStage = 0;
    bool underpromoted = false;
    for (const Picked& p : picked) {
        // The promotions to a knight, rook or bishop that are quiet moves or
        // evasions come after every other move of their stage.
        const bool late = isUnderpromotion(p.move) && (check || p.stage == StageQuiets);
        if (p.stage == StageQuiets || check) {
            EXPECT_TRUE(late || !underpromoted) << "after an underpromotion: " << p.move;
            underpromoted |= late;
        }
        EXPECT_TRUE(seen.insert(p.move).second) << "handed out twice: " << p.move;
        EXPECT_GE(p.stage, lastStage) << "stages went backwards";
        lastStage = p.stage;
        if (check) {
            EXPECT_EQ(p.stage, StageEvasionList);
        }
        if (p.stage >= StageKiller1 && p.stage <= StageCounter2) {
            const Move stored[4] = {st->killers[0], st->killers[1], st->counterMoves[0], st->counterMoves[1]};
            EXPECT_EQ(p.move, stored[p.stage - StageKiller1]);
            EXPECT_TRUE(isQuietMove(p.move));
        }
        if (p.stage == StageGoodCaptures || p.stage == StageBadCaptures) {
            EXPECT_EQ(see(p.move), p.stage == StageGoodCaptures) << "capture on the wrong side: " << p.move;
        }
        if (legal(p.move)) legalPicked.insert(p.move);
    }
    EXPECT_EQ(legalPicked, expected);
}

TEST(MovePickerTest, HandsOutEveryMoveOnceOverManyPositions) {
    std::vector<std::string> fens = fensOf("perft.epd", 1);
    for (const std::string& f : fensOf("openings.epd", 12)) fens.push_back(f);
    // In check: single, double, by a pawn with en passant, and mate.
    for (const char* f : {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", "4k3/8/8/8/1b6/8/4r3/R3K2R w KQ - 0 1",
                          "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                          "7k/5P2/8/8/8/8/1q6/K7 w - - 0 1", "r7/1P1k4/8/8/8/8/8/4K3 w - - 0 1",
                          "1r2k3/P7/8/8/8/8/8/1K6 w - - 0 1", "r6K/2P5/8/8/8/8/8/k7 w - - 0 1",
                          "2n5/3P4/4k3/8/8/8/8/4K3 w - - 0 1"})
        fens.push_back(f);
    int checked = 0;
    for (const std::string& fen : fens)
        for (Stored kind : {Stored::None, Stored::Valid, Stored::Invalid}) {
            SCOPED_TRACE(fen + " stored " + std::to_string(static_cast<int>(kind)));
            expectCompleteRun(fen, kind);
            checked += inCheck();
            if (HasFailure()) return;
        }
    EXPECT_GT(checked, 0);
}

// Castling with the king's target on its own rook (d1c1) or on an empty square
// (d1g1) is quiet: as a killer it comes in its stage and not again.
TEST(MovePickerTest, Chess960CastlingIsAQuietMoveAndAKiller) {
    const SavedOptionGlobals saved;
    chess960Option = true;
    std::vector<std::string> fens = {"3k4/8/8/8/8/8/8/2RK3R w HC - 0 1"};
    for (const std::string& f : fensOf("chess960-perft.epd", 10)) fens.push_back(f);
    EXPECT_GT(fens.size(), 40u);
    for (const std::string& fen : fens)
        for (Stored kind : {Stored::None, Stored::Valid}) {
            SCOPED_TRACE(fen + " stored " + std::to_string(static_cast<int>(kind)));
            expectCompleteRun(fen, kind);
        }

    setPosition(fens[0]);
    const Move queenSide = mv("d1", "c1", MoveCastle), kingSide = mv("d1", "g1", MoveCastle);
    EXPECT_TRUE(isQuietMove(queenSide));
    EXPECT_TRUE(see(queenSide));
    currentState->killers[0] = queenSide;
    currentState->killers[1] = kingSide;
    const std::vector<Picked> picked = drain(StageOrdinary);
    const auto count = [&](Move m) {
        return std::count_if(picked.begin(), picked.end(), [m](const Picked& p) { return p.move == m; });
    };
    EXPECT_EQ(count(queenSide), 1);
    EXPECT_EQ(count(kingSide), 1);
    ASSERT_GE(picked.size(), 2u);
    EXPECT_EQ(picked[0].move, queenSide);
    EXPECT_EQ(picked[0].stage, StageKiller1);
    EXPECT_EQ(picked[1].move, kingSide);
    readFen(StartFen);
}

// Black: king e8, pawns d5 (defended by e6) and e6, an undefended knight on b5.
// White: knight c3, queen d1, king e1.
const char* const OrderFen = "4k3/8/4p3/1n1p4/8/2N5/8/3QK3 w - - 0 1";

TEST(MovePickerTest, StagesComeInOrder) {
    setPosition(OrderFen);
    Move killer1 = mv("d1", "d3");
    currentState->killers[0] = killer1;
    currentState->killers[1] = mv("c3", "b5");         // a capture: never a killer
    currentState->counterMoves[0] = mv("e1", "e2");
    currentState->counterMoves[1] = mv("a4", "a5");    // empty origin
    std::vector<Picked> picked = drain(StageOrdinary);
    ASSERT_GE(picked.size(), 6u);
    EXPECT_EQ(picked[0].move, mv("c3", "b5"));
    EXPECT_EQ(picked[0].stage, StageGoodCaptures);
    EXPECT_EQ(picked[1].move, killer1);
    EXPECT_EQ(picked[1].stage, StageKiller1);
    EXPECT_EQ(picked[2].move, mv("e1", "e2"));
    EXPECT_EQ(picked[2].stage, StageCounter1);
    size_t n = picked.size();
    std::set<Move> last{picked[n - 2].move, picked[n - 1].move};
    EXPECT_EQ(last, (std::set<Move>{mv("c3", "d5"), mv("d1", "d5")}));  // losing captures last
    EXPECT_EQ(picked[n - 1].stage, StageBadCaptures);
    EXPECT_EQ(picked[n - 2].stage, StageBadCaptures);
    for (size_t i = 3; i < n - 2; ++i) {
        EXPECT_EQ(picked[i].stage, StageQuiets);
        EXPECT_TRUE(isQuietMove(picked[i].move));
    }
}

TEST(MovePickerTest, QuietMovesByHistoryOrInListOrder) {
    setPosition(StartFen);
    MoveWord generated[64];
    MoveWord* end = quietMoves(generated);
    // All entries at 0x0001: every quiet move scores 0, and whole words are
    // compared, so the move code in the low half decides: largest first.
    std::sort(generated, end, [](MoveWord a, MoveWord b) { return static_cast<int32_t>(a) > static_cast<int32_t>(b); });
    std::vector<Picked> picked = drain(StageOrdinary);
    ASSERT_EQ(picked.size(), 20u);
    for (size_t i = 0; i < picked.size(); ++i) EXPECT_EQ(picked[i].move, generated[i] & 0xFFFF);

    // With history, best first; once the list-order flag is set, as they stand.
    setPosition(StartFen);
    historyTable[WhiteKnight][sq("f3")] = 0x0304;  // 192
    historyTable[WhitePawn][sq("e4")] = 0x0202;    // 256
    historyTable[WhitePawn][sq("d3")] = 0x0103;    // 85
    currentState->stage = StageOrdinary;
    EXPECT_EQ(pick(), mv("e2", "e4"));
    EXPECT_EQ(pick(), mv("g1", "f3"));
    currentState->pickFlags = PickInListOrder;
    std::vector<Move> rest;
    while (Move m = pick()) rest.push_back(m);
    ASSERT_EQ(rest.size(), 18u);
    EXPECT_NE(rest.front(), mv("d2", "d3"));  // not sorted any more
    EXPECT_EQ(std::count(rest.begin(), rest.end(), mv("d2", "d3")), 1);
}

TEST(MovePickerTest, CapturesAndChecksOnly) {
    // White queen d1 can take the rook a4, or the pawn d7 with check.
    setPosition("4k3/3p4/8/8/r7/8/8/3QKB2 w - - 0 1");
    currentState->targets = board.bitboards[BlackPieces] & ~board.bitboards[BlackPawn];
    std::vector<Picked> picked = drain(StageCapturesAndChecks);
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(picked[0].move, mv("d1", "a4"));
    EXPECT_EQ(picked[0].stage, StageForcingCaptures);
    bool sawPawnCapture = false;
    for (size_t i = 1; i < picked.size(); ++i) {
        EXPECT_EQ(picked[i].stage, StageChecks);
        EXPECT_TRUE(checks(picked[i].move)) << picked[i].move;
        sawPawnCapture |= picked[i].move == mv("d1", "d7");
    }
    EXPECT_TRUE(sawPawnCapture);  // a capture outside targets comes as a check
}

TEST(MovePickerTest, MatedSideGetsNoMove) {
    setPosition("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    currentState->stage = StageEvasions;
    int legalCount = 0;
    while (Move m = pick()) legalCount += legal(m);
    EXPECT_EQ(legalCount, 0);
    EXPECT_EQ(pick(), 0);
}

TEST(MovePickerTest, QuietScoresInEvasionLists) {
    // The rook e2 checks the king e1: Kxe2, and the quiet Kd1 and Kf1.
    setPosition("4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1");
    currentState->targets = ~Bitboard(0);
    Move killer = mv("e1", "d1");
    currentState->killers[0] = killer;
    historyTable[WhiteKing][sq("f1")] = 0x0102;
    historyTable[WhiteKing][sq("e2")] = 0x0102;  // a capture keeps its score all the same
    MoveWord list[64];
    generateEvasions<White>(list);
    MoveWord before[64];
    std::copy(list, list + 64, before);
    scoreQuietMoves(list);
    for (int i = 0; list[i]; ++i) {
        Move m = static_cast<Move>(list[i] & 0xFFFF);
        uint32_t added = (list[i] ^ before[i]) >> 16;
        if (m == killer) {
            EXPECT_EQ(list[i], before[i] | (0xFFu << 16));
        } else if (m == mv("e1", "f1")) {
            EXPECT_EQ(added, 128u);
        } else if (!isQuietMove(m)) {
            EXPECT_EQ(added, 0u);
        }
        EXPECT_EQ(list[i] & before[i], before[i]) << "the generator's score is kept";
    }
}

TEST(OrderingRulesTest, HistoryRatioAndHalving) {
    setPosition(StartFen);
    const Move m = mv("g1", "f3");
    uint16_t& h = historyTable[WhiteKnight][sq("f3")];
    const struct {
        uint16_t before;
        bool success;
        uint16_t after;
    } cases[] = {
        {0x0001, true, 0x0102}, {0x0001, false, 0x0002}, {0x80FF, true, 0x4180},
        {0x80FF, false, 0x4080}, {0x00FF, true, 0x0180}, {0xFEFE, true, 0xFFFF},
    };
    for (const auto& c : cases) {
        h = c.before;
        currentState->quietStart = currentState->moveList;
        if (c.success) {
            addHistorySuccess(m);
        } else {
            // A failure: m is handed out in the quiet stage before another move cuts off.
            currentState->quietStart[0] = m;
            currentState->quietStart[1] = mv("b1", "c3");
            currentState->quietStart[2] = 0;
            currentState->nextMove = currentState->quietStart + 2;
            addHistoryFailuresBefore(mv("b1", "c3"));
        }
        EXPECT_EQ(h, c.after) << std::hex << c.before;
    }
    EXPECT_EQ(historyRatio(0x0001), 0);
    EXPECT_EQ(historyRatio(0x0102), 128);
    EXPECT_EQ(historyRatio(0x0303), 256);
    EXPECT_EQ(historyRatio(0x4180), 130);
    // The reciprocal form against the division, for every entry a table can hold.
    for (int successes = 0; successes < 256; ++successes) {
        for (int tries = 1; tries < 256; ++tries)
            ASSERT_EQ(historyRatio(static_cast<uint16_t>(successes << 8 | tries)), 256 * successes / tries)
                << successes << "/" << tries;
    }
}

TEST(OrderingRulesTest, KillerUpdates) {
    setPosition(StartFen);
    const Move a = mv("g1", "f3"), b = mv("e2", "e4"), c = mv("d2", "d4");
    const struct {
        Move k1, k2, m, k1After, k2After;
    } cases[] = {
        {0, 0, a, a, 0}, {a, 0, b, b, a}, {b, a, b, b, a}, {b, a, a, a, b}, {b, a, c, c, b},
    };
    for (const auto& t : cases) {
        currentState->killers[0] = t.k1;
        currentState->killers[1] = t.k2;
        updateKillers(t.m);
        EXPECT_EQ(currentState->killers[0], t.k1After);
        EXPECT_EQ(currentState->killers[1], t.k2After);
    }
}

TEST(OrderingRulesTest, CounterMovesFollowThePreviousMove) {
    setPosition("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    const Move a = mv("g1", "f3"), b = mv("f1", "c4");
    currentState->move = mv("e7", "e5");
    updateCounterMove(a);
    updateCounterMove(b);
    updateCounterMove(b);  // already first: no change
    Move* slot = counterMoveTable[BlackPawn][sq("e5")];
    EXPECT_EQ(slot[0], b);
    EXPECT_EQ(slot[1], a);
    loadCounterMoves();
    EXPECT_EQ(currentState->counterMoves[0], b);
    EXPECT_EQ(currentState->counterMoves[1], a);

    // Without a previous move nothing is stored, and the a1 slot is read.
    currentState->move = 0;
    updateCounterMove(mv("d2", "d4"));
    EXPECT_EQ(counterMoveTable[WhiteRook][0][0], 0);
    counterMoveTable[WhiteRook][0][0] = a;
    loadCounterMoves();
    EXPECT_EQ(currentState->counterMoves[0], a);
    EXPECT_EQ(currentState->counterMoves[1], 0);
}

TEST(OrderingRulesTest, CutoffChargesTheQuietMovesTriedBefore) {
    setPosition(StartFen);
    const Move killer = mv("h2", "h3");  // second by word in the quiet list, after h2-h4
    currentState->killers[0] = killer;
    currentState->move = mv("e7", "e5");  // pretend, to see the counter-move rule
    currentState->stage = StageOrdinary;
    ASSERT_EQ(pick(), killer);
    EXPECT_EQ(currentState->stage, StageKiller1);
    std::vector<Move> quiet;
    for (int i = 0; i < 4; ++i) quiet.push_back(pick());
    ASSERT_EQ(currentState->stage, StageQuiets);
    Move cut = quiet.back();
    auto entry = [](Move m) { return historyTable[board.squares[moveFrom(m)]][moveTo(m)]; };

    updateOrderingOnCutoff(cut, true, true);
    EXPECT_EQ(entry(killer), 0x0002);  // passed over in the quiet list, still charged
    for (int i = 0; i < 3; ++i) EXPECT_EQ(entry(quiet[i]), 0x0002);
    EXPECT_EQ(entry(cut), 0x0102);
    EXPECT_EQ(entry(pick()), 0x0001);  // not tried yet
    EXPECT_EQ(currentState->killers[0], cut);
    EXPECT_EQ(currentState->killers[1], killer);
    EXPECT_EQ(counterMoveTable[board.squares[sq("e5")]][sq("e5")][0], cut);

    // A split node or the hash move: no failures; a killer stage: no failures either.
    setPosition(StartFen);
    currentState->stage = StageOrdinary;
    Move first = pick();
    Move second = pick();
    updateOrderingOnCutoff(second, false, false);
    EXPECT_EQ(entry(first), 0x0001);
    EXPECT_EQ(currentState->killers[0], 0);
    setPosition(StartFen);
    currentState->killers[0] = mv("a2", "a3");
    currentState->stage = StageOrdinary;
    ASSERT_EQ(pick(), mv("a2", "a3"));
    updateOrderingOnCutoff(mv("a2", "a3"), true, true);
    EXPECT_EQ(entry(mv("a2", "a3")), 0x0102);
    EXPECT_EQ(entry(mv("h2", "h4")), 0x0001);
}

}  // namespace
