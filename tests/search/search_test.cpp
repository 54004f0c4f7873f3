// The tree searches on small positions: mate and draw scores, the quiescence
// margins and exchange pruning, the evasion margins, the ply limit, and that a
// search leaves the position exactly as it found it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/tables.h"
#include "driver/engine_state.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "driver/position_command.h"
#include "eval/evaluate.h"
#include "parallel/hash_memory.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "tests/search/search_fixture.h"
#include "tests/eval/eval_test_support.h"

namespace {

class SearchTest : public SearchFixture<(1 << 18)> {
protected:
    static int quiesce(int alpha, int beta, uint32_t flags = ChildFlags) {
        return whiteToMove() ? qSearch<White>(alpha, beta, 1, flags) : qSearch<Black>(alpha, beta, 1, flags);
    }
    static int quiesceInCheck(int alpha, int beta) {
        return whiteToMove() ? qEvasion<White>(alpha, beta, 1, Evaluate) : qEvasion<Black>(alpha, beta, 1, Evaluate);
    }
};

struct ForcedCase {
    const char* name;
    const char* fen;
    int depth;
    int score;          // from the side to move's point of view
    const char* best;   // the node's best move, or nullptr
    bool scoutReaches;  // the null window at the score finds it too
};

// Mates p plies below the root score MateScore - p for the winner.
const ForcedCase ForcedCases[] = {
    {"mate in one", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 4, MateScore - 1, "a1a8", true},
    // The first move is quiet: a null window at a mate score is in futility
    // mode below depth 20 (captures and checks only), so only the PV search sees it.
    {"mate in two", "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 8, MateScore - 3, nullptr, false},
    {"checkmated at the root", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 4, -MateScore, nullptr, true},
    // Below depth 20 the null-window search would return its futility value instead.
    {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 20, 0, nullptr, true},
};

TEST_F(SearchTest, ForcedResultsForBothColours) {
    for (const ForcedCase& c : ForcedCases) {
        for (bool mirrored : {false, true}) {
            const std::string fen = mirrored ? mirrorFen(c.fen) : c.fen;
            SCOPED_TRACE(std::string(c.name) + ": " + fen);
            newGameReset(true);
            setUp(fen);
            EXPECT_EQ(pv(-MateScore, MateScore, c.depth), c.score);
            if (c.best) {
                EXPECT_EQ(text(stateStack[0].hashMove), mirrored ? mirrorMoveText(c.best) : c.best);
            }
            // The null-window search agrees on both sides of the value, with a fresh table.
            clearHash();
            if (c.scoutReaches) {
                EXPECT_GE(scout(c.score, c.depth), c.score);
            }
            clearHash();
            EXPECT_LT(scout(c.score + 1, c.depth), c.score + 1);
        }
    }
}

TEST_F(SearchTest, StalemateIsStoredAsExactZeroAtTheDeepestDepth) {
    setUp("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(scout(1, 20), 0);
    std::optional<TransEntry> entry = transEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->low, 0);
    EXPECT_EQ(entry->high, 0);
    EXPECT_EQ(entry->lowDepth, MaxHashDepth);
    EXPECT_EQ(entry->highDepth, MaxHashDepth);
}

TEST_F(SearchTest, DrawsByRuleScoreZeroInEverySearch) {
    // Knights out and back: the start position again, four plies later.
    positionCommand("position startpos moves g1f3 g8f6 f3g1 f6g8");
    evaluate();
    EXPECT_EQ(quiesce(-100, 100), 0);
    EXPECT_EQ(scout(1, 8), 0);
    EXPECT_EQ(scout(0, 8), 0);
    EXPECT_EQ(pv(-100, 100, 8), 0);

    // White is a queen up, but a hundred plies have passed without progress.
    setUp("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    currentState->fiftyCount = 100;
    EXPECT_EQ(quiesce(-100, 100), 0);
    EXPECT_EQ(scout(1, 6), 0);
    EXPECT_EQ(pv(-100, 100, 6), 0);
}

TEST_F(SearchTest, QuiescenceStandPatMarginsAndExchangePruning) {
    // Stand pat: the evaluation plus 3 ends the node once it reaches beta.
    setUp("4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1");
    int eval = currentState->evaluation;
    EXPECT_EQ(quiesce(eval + 2, eval + 3), eval + 3);

    // Far below alpha the knight is not worth capturing: the minor-piece margin
    // is returned without searching anything.
    EXPECT_EQ(quiesce(eval + 600, eval + 601), eval + 500);

    // A hanging queen is taken.
    setUp("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1");
    eval = currentState->evaluation;
    EXPECT_GT(quiesce(-MateScore, MateScore), eval + 800);

    // Rxd6 would win a pawn (the defender on e7 is pinned), but the exchange
    // test counts the defender, so the capture is never searched.
    setUp("4k3/4p3/3p4/8/8/8/8/3RR2K w - - 0 1");
    eval = currentState->evaluation;
    EXPECT_EQ(quiesce(eval + 40, eval + 41), eval + 3);
}

TEST_F(SearchTest, InCheckMarginsReplaceTheMateScoreNearTheLeaves) {
    setUp("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    const int eval = currentState->evaluation;
    // Below the margin every evasion is generated and the mate is seen.
    EXPECT_EQ(quiesceInCheck(eval - 20, eval - 19), -MateScore);
    // At or above it only captures are generated: there are none here.
    EXPECT_EQ(quiesceInCheck(eval - 5, eval - 4), eval - 10);
    EXPECT_EQ(quiesceInCheck(eval + 600, eval + 601), eval + 500);

    // The null-window search in check: a mate from depth 4, the capture margin at depth 2.
    EXPECT_EQ(scout(eval + 1, 4), -MateScore);
    EXPECT_EQ(scout(eval + 1, 2), eval - 10);
}

// What a search must leave exactly as it found it.
struct PositionSnapshot {
    Board pieces;
    PositionState* current;
    int historyCount;
    std::vector<uint64_t> history;
    uint64_t key, pawnKey;
    uint32_t materialIndex;
    int32_t psqScore;
    uint8_t castleRights, epSquare, fiftyCount, side;

    static PositionSnapshot take() {
        const PositionState* s = currentState;
        return {::board,
                currentState,
                keyHistoryCount,
                std::vector<uint64_t>(keyHistory, keyHistory + keyHistoryCount + 1),
                s->key,
                s->pawnKey,
                s->materialIndex,
                s->psqScore,
                s->castleRights,
                s->epSquare,
                s->fiftyCount,
                s->side};
    }
    void expectUnchanged() const {
        const PositionState* s = currentState;
        EXPECT_EQ(std::memcmp(&pieces, &board, sizeof(Board)), 0);
        EXPECT_EQ(current, currentState);
        EXPECT_EQ(historyCount, keyHistoryCount);
        EXPECT_EQ(history, std::vector<uint64_t>(keyHistory, keyHistory + keyHistoryCount + 1));
        EXPECT_EQ(key, s->key);
        EXPECT_EQ(pawnKey, s->pawnKey);
        EXPECT_EQ(materialIndex, s->materialIndex);
        EXPECT_EQ(psqScore, s->psqScore);
        EXPECT_EQ(castleRights, s->castleRights);
        EXPECT_EQ(epSquare, s->epSquare);
        EXPECT_EQ(fiftyCount, s->fiftyCount);
        EXPECT_EQ(side, s->side);
    }
};

TEST_F(SearchTest, StoredMoveThatIgnoresTheCheckIsRefused) {
    // White is in check; h2h3 is pseudo-legal and not pinned, but answers
    // nothing: played, it would let Black take the king.
    const char* fen = "4r1k1/8/8/8/8/8/7P/R3K2Q w - - 0 1";
    setUp(fen);
    const int clean = scout(0, 4);

    newGameReset(true);
    setUp(fen);
    storeLower(textToMove("h2h3"), -100, 10);  // a damaged or foreign entry
    const PositionSnapshot before = PositionSnapshot::take();
    EXPECT_EQ(scout(0, 4), clean);
    before.expectUnchanged();
}

TEST_F(SearchTest, SearchesLeaveThePositionAsTheyFoundIt) {
    // Castling rights, en passant, promotions, checks and pins among them.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",
    };
    for (const char* fen : fens) {
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(mirrored ? mirrorFen(fen) : fen);
            newGameReset(true);
            setUp(mirrored ? mirrorFen(fen) : fen);
            const PositionSnapshot before = PositionSnapshot::take();
            pv(-MateScore, MateScore, 8);
            before.expectUnchanged();
            scout(0, 9);
            before.expectUnchanged();
            quiesce(-MateScore, MateScore);
            before.expectUnchanged();
        }
    }
}

TEST_F(SearchTest, LinesNeverOutgrowTheStateStack) {
    // A busy position placed a few records below the end of the stack: every
    // search must stop deepening in time (ASan reports any access past it).
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const int ply = PlyLimit - 4;
    stateStack[ply] = stateStack[0];
    currentState = &stateStack[ply];
    const PositionSnapshot before = PositionSnapshot::take();
    const int value = pv(-MateScore, MateScore, 16);
    EXPECT_GT(value, -MateBound);
    EXPECT_LT(value, MateBound);
    before.expectUnchanged();
    scout(0, 16, ProbeHash);
    before.expectUnchanged();

    // At the limit a node returns its evaluation, also without CheckDraws (as
    // after a null move, which would otherwise be tried here).
    stateStack[PlyLimit] = stateStack[0];
    currentState = &stateStack[PlyLimit];
    const int eval = currentState->evaluation;
    EXPECT_EQ(scout(eval, 10, ProbeHash), eval);
    EXPECT_EQ(quiesce(eval - 100, eval + 100, 0), eval);
}

}  // namespace
