// Perft over the published suite, the incremental state and the evaluation's
// attack sets checked against slow recomputation at every node, and the
// "perft" command's output.
#include <cstring>

#include "driver/perft.h"
#include "movegen_test_helpers.h"
#include "platform/output.h"
#include "tests/support/engine_process.h"

using namespace movegen_test;

namespace {

// Leaves per position the suite may spend: the deepest depths stay in the benchmark.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t NodeBudget = 300000;
#else
constexpr uint64_t NodeBudget = 1000000;
#endif

// Every position of a suite, to each depth whose count is within the budget.
void expectPublishedCounts(const std::vector<PerftCase>& suite) {
    for (const PerftCase& c : suite) {
        setPosition(c.fen);
        for (size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= NodeBudget; ++d)
            ASSERT_EQ(perft(static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
    }
}

TEST(Perft, SuiteMatchesPublishedCounts) {
    const std::vector<PerftCase> suite = perftSuite();
    ASSERT_GT(suite.size(), 100u);
    expectPublishedCounts(suite);
}

TEST(Perft, Chess960SuiteMatchesPublishedCounts) {
    const Chess960Mode chess960;
    const std::vector<PerftCase> suite = chess960PerftSuite();
    ASSERT_EQ(suite.size(), 480u);
    expectPublishedCounts(suite);
}

// Positions the suite lacks: promotions to a knight, rook or bishop (the search
// tests' positions among them) and en passant as an evasion; counts from a
// separate slow generator.
TEST(Perft, CountsUnderpromotionsAndEnPassantEvasions) {
    const PerftCase cases[] = {
        {"qn6/pp6/8/5KN1/6Pk/R7/6p1/8 b - - 0 1", {11, 266, 4024, 82568}},
        {"qn6/pp6/8/4B1K1/8/3N3k/6p1/4N2R b - - 0 1", {4, 112, 1371, 32993}},
        {"8/2P5/8/8/3r4/8/2K5/k7 w - - 0 1", {7, 106, 1101, 15134}},
        {"2n5/3P4/4k3/8/8/8/8/4K3 w - - 0 1", {13, 119, 1704, 14795}},
        // En passant onto the square between king and checker: published counts
        // for the first, its mirror, then the capture pinned and exposing the king.
        {"8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1", {6, 121, 711}},
        {"4kq2/8/8/3pP3/1K6/8/8/8 w - d6 0 1", {6, 121, 711, 16325}},
        {"8/8/4B3/8/2pP4/1k4R1/8/4K3 b - d3 0 1", {5, 143, 673, 17733}},
        {"8/8/8/8/2kPp2R/8/8/4KQ2 b - d3 0 1", {5, 152, 849, 26907}},
    };
    for (const PerftCase& c : cases) {
        setPosition(c.fen);
        for (size_t d = 1; d <= c.counts.size(); ++d)
            EXPECT_EQ(perft(static_cast<int>(d)), c.counts[d - 1]) << c.fen << " depth " << d;
    }
}

TEST(Perft, RejectsDepthsOutsideItsRange) {
    setPosition(StartFen);
    EXPECT_EQ(perft(0), 0u);
    EXPECT_EQ(perft(-3), 0u);
    EXPECT_EQ(perft(1), 20u);
}

// Everything make-move keeps incrementally, compared with the set-up from scratch.
void expectIncrementalStateExact(const std::string& fen) {
    PositionState* const here = currentState;
    const PositionState root = stateStack[0];
    const Board boardBefore = board;
    const int historyCount = keyHistoryCount;
    const uint64_t rootHistoryKey = keyHistory[0];

    stateStack[0].side = here->side;
    stateStack[0].castleRights = here->castleRights;
    stateStack[0].epSquare = here->epSquare;
    currentState = &stateStack[0];
    setUpDerivedState();
    const PositionState& fresh = stateStack[0];
    EXPECT_EQ(std::memcmp(&board, &boardBefore, sizeof board), 0) << fen;
    EXPECT_EQ(here->key, fresh.key) << fen;
    EXPECT_EQ(here->pawnKey, fresh.pawnKey) << fen;
    EXPECT_EQ(here->materialIndex, fresh.materialIndex) << fen;
    EXPECT_EQ(here->psqScore, fresh.psqScore) << fen;
    for (int s = 0; s < 64; ++s) {
        if (board.squares[s] >= WhiteLightBishop && board.squares[s] < WhiteKing) {
            EXPECT_EQ(here->sliderAttacks[s], fresh.sliderAttacks[s]) << fen << " square " << s;
        }
    }

    stateStack[0] = root;
    board = boardBefore;
    keyHistoryCount = historyCount;
    keyHistory[0] = rootHistoryKey;
    currentState = here;
}

void expectStateMatchesRecomputation(const std::vector<PerftCase>& suite, size_t step) {
    int nodes = 0;
    for (size_t i = 0; i < suite.size(); i += step) {  // two plies deep
        setPosition(suite[i].fen);
        walkTree(2, [&] {
            ++nodes;
            const PositionState* st = currentState;
            char fen[100];
            writeFen(fen, sizeof fen);
            EXPECT_EQ(st->attacks[White], slowAttacks(White)) << fen;
            EXPECT_EQ(st->attacks[Black], slowAttacks(Black)) << fen;
            EXPECT_EQ(st->whiteKingBlockers, slowKingBlockers(White)) << fen;
            EXPECT_EQ(st->blackKingBlockers, slowKingBlockers(Black)) << fen;
            if (currentState != &stateStack[0]) expectIncrementalStateExact(fen);
        });
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(nodes, 10000);
}

TEST(Perft, IncrementalStateAndAttackSetsMatchRecomputation) { expectStateMatchesRecomputation(perftSuite(), 1); }

// Castling with the rook on any file: the king or the rook may stay, or land on the other's origin.
TEST(Perft, Chess960IncrementalStateMatchesRecomputation) {
    const Chess960Mode chess960;
    expectStateMatchesRecomputation(chess960PerftSuite(), 4);
}

// The evaluations of a perft train the gain table; the command puts it back.
TEST(Perft, CommandLeavesTheGainTableAsItWas) {
    setPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    gainTable[WhiteKnight][move("e5d3") & 0xFFF] = 77;
    static int16_t before[16][4096];
    std::memcpy(before, gainTable, sizeof before);
    perftCommand("perft 2");
    EXPECT_EQ(std::memcmp(before, gainTable, sizeof before), 0);
    clearGainTable();
}

// Perft from the command line of the engine itself, with its output format.
TEST(Perft, CommandWritesPerMoveCountsAndTotal) {
    EngineProcess engine;
    for (const char* line : {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "perft 2", "perft 0", "quit"})
        engine.send(line);
    const std::string output = engine.readToEnd();
    // Every promotion piece is a root move of its own, each with its own count.
    for (const char* line : {"a7a8q: 3\n", "a7a8r: 3\n", "a7a8b: 5\n", "a7a8n: 5\n", "e1d1: 5\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
    EXPECT_NE(output.find("\n\nNodes searched: 41\n"), std::string::npos) << output;
    EXPECT_NE(output.find("info string perft needs a depth"), std::string::npos) << output;
}

}  // namespace
