// Split-point rules in one process: which nodes prepare a split point and the
// hash-move extension they are rated by, the first stored result standing, a
// child's result at beta bringing the owner back to the node, mate distances
// in a joining child, the lock of a dead holder, the node total, and the
// test-mode search as a parallel search.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>

#include "board/castling.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "driver/perft.h"
#include "driver/test_mode.h"
#include "parallel/process_model.h"
#include "parallel/split_point.h"
#include "parallel/split_search.h"
#include "platform/atomics.h"
#include "platform/process.h"
#include "search/hash_table.h"
#include "search/node_rules.h"
#include "search/search_control.h"
#include "../search/search_fixture.h"

namespace {

class SplitRules : public SearchFixture<65536> {
protected:
    static void SetUpTestSuite() {
        SearchFixture<65536>::SetUpTestSuite();
        masterProcessId = ownProcessId();
        ASSERT_TRUE(createSharedArea());
    }
    static void TearDownTestSuite() {
        releaseSharedArea();
        SearchFixture<65536>::TearDownTestSuite();
    }
    void SetUp() override {
        SearchFixture<65536>::SetUp();
        std::memset(static_cast<void*>(sharedArea), 0, sizeof(SharedControlArea));
        sharedArea->sharedProcessCount = 2;
        ownSlot = 0;
        splittingEnabled = true;  // as if a child ran: the master splits, and searches every entry itself
    }
    void TearDown() override {
        splittingEnabled = false;
        SearchFixture<65536>::TearDown();
    }

    // The position after one move from fen, so that the node is at ply 1.
    static void atPlyOne(const char* fen, const char* moveText) {
        setUp(fen);
        Move moves[LegalMoveCapacity];
        const int n = listLegalMoves(moves);
        for (int i = 0; i < n; ++i)
            if (text(moves[i]) == moveText) makeMoveAnySide(moves[i]);
        ASSERT_EQ(currentPly(), 1);
        evaluate();
    }
};

const char* const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

TEST_F(SplitRules, DepthTenPreparesAndOpensDepthNineNever) {
    atPlyOne(Middlegame, "a2a3");
    const uint64_t key = currentState->key;
    const int beta = currentState->evaluation + 150;  // fails low without futility mode
    scout(beta, 9);
    for (const SplitPoint& split : ownProcessSlot().splitPoints) EXPECT_EQ(split.depth, 0);

    scout(beta, 10);
    const SplitPoint& split = ownSplitPoint(1);
    EXPECT_EQ(split.depth, 10);
    EXPECT_GT(split.moveCount, 0u);
    EXPECT_EQ(split.snapshot.record.key, key);  // opened: the snapshot was taken
    EXPECT_EQ(split.open, 0u);
    for (uint32_t word : ownProcessSlot().openSplitPoints) EXPECT_EQ(word, 0u);
    EXPECT_EQ(currentState->key, key);
}

// Children rate a null-window split point by the extension the singular test
// gave its hash move; a check or a recapture extends the move but says
// nothing about the node. Beta stands far above every move, so the node fails
// low and its split point is prepared.
TEST_F(SplitRules, SplitPointCarriesTheSingularExtensionOnly) {
    struct Case {
        const char* fen;
        const char* before;  // the move to the node at ply 1
        const char* hint;
        int depth;
        bool heldAtBeta;  // the table says the hint holds beta (the singular test's premise)
        int expected;
    } cases[] = {
        // Rook check, below the singular test's depth and at it without its premise.
        {"4k2r/ppp2ppp/8/8/8/8/PPP2PPP/3R2K1 b - - 0 1", "h8g8", "d1e1", 12, false, 0},
        {"4k2r/ppp2ppp/8/8/8/8/PPP2PPP/3R2K1 b - - 0 1", "h8g8", "d1e1", 16, false, 0},
        // Recapture of the pawn just taken.
        {"4k3/pp3ppp/2p5/3p4/4P3/8/PP3PPP/4K3 w - - 0 1", "e4d5", "c6d5", 12, false, 0},
        // A quiet move the table says holds beta while every other move fails
        // far below it: singular at both margins, extended to the limit.
        {"4k2r/ppp2ppp/8/8/8/8/PPP2PPP/3R2K1 b - - 0 1", "h8g8", "d1d3", 16, true, 3},
    };
    for (const Case& c : cases) {
        newGameReset(true);
        atPlyOne(c.fen, c.before);
        Move moves[LegalMoveCapacity];
        Move hint = 0;
        const int n = listLegalMoves(moves);
        for (int i = 0; i < n; ++i)
            if (text(moves[i]) == c.hint) hint = moves[i];
        ASSERT_NE(hint, 0) << c.hint;
        const int beta = currentState->evaluation + 250;
        if (c.heldAtBeta) storeLower(hint, beta, c.depth - 4);
        ownSplitPoint(1).depth = 0;
        EXPECT_LT(scout(beta, c.depth, hint | ChildFlags), beta) << c.hint;
        const SplitPoint& split = ownSplitPoint(1);
        ASSERT_EQ(split.depth, c.depth) << c.hint;  // prepared
        EXPECT_EQ(split.hashMoveExtension, c.expected) << c.hint << " at depth " << c.depth;
    }
}

TEST_F(SplitRules, FirstStoredResultStandsAndBetaCallsTheOwner) {
    atPlyOne(Middlegame, "a2a3");
    SplitPoint& split = prepareSplit(1, 12, 99, 100, false, 0);
    Move moves[LegalMoveCapacity];
    ASSERT_GE(listLegalMoves(moves), 3);
    for (int i = 0; i < 3; ++i) addSplitMove(split, moves[i], 8, 10, 0, 0);
    storeRelaxed(split.open, 1u);
    atomicOr(ownProcessSlot().openSplitPoints[0], 1u << 1);

    storeChildResult(split, 1, 50);
    storeChildResult(split, 1, 80);  // a late second result for the same move
    EXPECT_EQ(split.entries[1].score, 50);
    EXPECT_EQ(split.bestValue, 99);  // below beta: no new best in a null-window node
    EXPECT_EQ(ownProcessSlot().signals, 0u);

    storeChildResult(split, 2, 100);  // equal to beta is a cutoff
    EXPECT_EQ(split.bestValueMove, moves[2]);
    EXPECT_NE(ownProcessSlot().signals & SignalCutoff, 0u);
    try {
        checkMessages();
        ADD_FAILURE() << "no remote cutoff";
    } catch (const RemoteCutoff& cutoff) {
        EXPECT_EQ(cutoff.index, 1);
    }
}

// The owner is searching its first entry when a child's result reaches beta:
// it returns to the split node with beta and the child's move, the position
// as it was at the node, every split point closed.
TEST_F(SplitRules, RemoteCutoffReturnsBetaAtTheSplitNode) {
    atPlyOne(Middlegame, "a2a3");
    const uint64_t key = currentState->key;
    const int keys = keyHistoryCount;
    const int beta = currentState->evaluation + 20;
    SplitPoint& split = prepareSplit(1, 12, beta - 1, beta, false, 0);
    Move moves[LegalMoveCapacity];
    ASSERT_GE(listLegalMoves(moves), 3);
    for (int i = 0; i < 3; ++i) addSplitMove(split, moves[i], 10, 10, 0, 0);
    // A child has taken entry 2 and found beta + 300 for it.
    split.entries[2].status = EntryTaken | EntryDone;
    split.entries[2].score = beta + 300;
    split.bestValue = beta + 300;
    split.bestValueMove = moves[2];
    sendSignal(0, SignalCutoff);

    const SplitResult result = whiteToMove() ? runSplit<White>(1, beta - 1) : runSplit<Black>(1, beta - 1);
    EXPECT_TRUE(result.cutoff);
    EXPECT_EQ(result.value, beta);
    EXPECT_EQ(result.move, moves[2]);
    EXPECT_EQ(currentState, &stateStack[1]);
    EXPECT_EQ(currentState->key, key);
    EXPECT_EQ(keyHistoryCount, keys);
    EXPECT_EQ(split.open, 0u);
    for (uint32_t word : ownProcessSlot().openSplitPoints) EXPECT_EQ(word, 0u);
}

// A joining child keeps the node's ply: its mate scores mean what the master's do.
TEST_F(SplitRules, ChildMateScoresCountFromTheRoot) {
    setUp("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    PositionSnapshot snapshot;
    saveSnapshot(snapshot);
    restoreSnapshot(snapshot, 3);
    EXPECT_EQ(currentPly(), 3);
    SplitEntry mate = {};
    mate.move = makeMoveCode(0, 56);  // a1a8
    mate.reducedDepth = mate.fullDepth = 4;
    EXPECT_EQ(searchSplitMove<White>(mate, true, -MateScore, MateScore), MateScore - 4);
    EXPECT_EQ(currentPly(), 3);
}

// A child joins a Chess960 node with the standard castling of its own start:
// the snapshot brings the master's rooks, so its moves are the master's.
TEST_F(SplitRules, SnapshotCarriesTheGamesCastling) {
    chess960Option = true;
    setUp("4k3/8/8/8/8/8/8/rR2K1R1 w GB - 0 1");  // castling g1 only: a1 sees c1 once b1 has gone
    chess960Option = false;
    const uint64_t leaves = perft(3);
    PositionSnapshot snapshot;
    saveSnapshot(snapshot);
    setUp(Middlegame);  // the child's own tables: a standard game's
    restoreSnapshot(snapshot, 2);
    evaluate();
    EXPECT_EQ(castlingSquares, snapshot.castling);
    Move moves[LegalMoveCapacity];
    const int n = listLegalMoves(moves);
    EXPECT_EQ(std::count(moves, moves + n, makeMoveCode(4, 6, MoveCastle)), 1);
    EXPECT_EQ(std::count(moves, moves + n, makeMoveCode(4, 2, MoveCastle)), 0);
    EXPECT_EQ(perft(3), leaves);
    setUp(Middlegame);
}

// A holder that died with the lock is found out by a long wait, which then takes the lock.
TEST_F(SplitRules, LockOfADeadHolderIsTakenOver) {
#ifdef _WIN32
    // A process that has ended, with no handle left that keeps its id.
    char command[] = "cmd.exe /c exit";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                               &started));
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    const int dead = static_cast<int>(started.dwProcessId);
#else
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
#endif
    SplitPoint& split = ownSplitPoint(5);
    slotOf(3).processId = dead;
    split.lock = 3 + 1;
    lockSplitPoint(split);
    EXPECT_EQ(split.lock, 1u);  // held by slot 0 now
    unlockSplitPoint(split);
    EXPECT_EQ(split.lock, 0u);
}

// The master sums its own count and what each child's slot count grew by since
// the search began; a slot whose child was replaced (its count started again)
// adds nothing rather than wrapping.
TEST_F(SplitRules, NodeTotalCoversEveryProcess) {
    slotOf(1).nodes = 700;  // earlier searches' nodes
    slotOf(2).nodes = 300;
    slotOf(3).nodes = 900;
    beginParallelSearch();
    nodeCount = 1000;
    slotOf(1).nodes += 50;
    slotOf(2).nodes += 30;
    slotOf(3).nodes = 20;  // a new child in the slot
    EXPECT_EQ(searchNodeTotal(), 1080u);
    splittingEnabled = false;  // one process (bench): its own count alone
    EXPECT_EQ(searchNodeTotal(), 1000u);
    endParallelSearch();
}

// A process's slot count only grows: a reset of nodeCount for a new search adds nothing.
TEST_F(SplitRules, SlotCountFollowsOwnNodes) {
    lastSharedNodes = 0;
    nodeCount = 40;
    flushNodes();
    const uint64_t first = ownProcessSlot().nodes;
    nodeCount = 10;  // a new search began
    flushNodes();
    EXPECT_EQ(ownProcessSlot().nodes, first);
    nodeCount = 30;
    publishNodes();
    EXPECT_EQ(ownProcessSlot().nodes, first + 20);
    EXPECT_EQ(lastSharedNodes, 30u);
}

uint32_t busyAtEveryIteration = 0;
int iterations = 0;

// A test-mode search is a search like "go": the master's busy word is set
// throughout, so that the children help, and the node total is this search's
// alone, whatever an earlier search left in it.
TEST_F(SplitRules, TestModeSearchIsAParallelSearch) {
    const SearchHooks savedHooks = searchHooks;
    searchHooks = {};
    searchHooks.depthStarted = [](int) {
        busyAtEveryIteration &= loadRelaxed(ownProcessSlot().busy);
        ++iterations;
    };
    printing = true;  // the hooks are called
    busyAtEveryIteration = 1;
    iterations = 0;
    const TestSearchResult fresh = searchTestPosition(Middlegame, 5);
    EXPECT_EQ(iterations, 4);  // 4, 6, 8 and 10 half-plies
    EXPECT_EQ(busyAtEveryIteration, 1u);
    EXPECT_EQ(ownProcessSlot().busy, 0u);  // idle after it

    newGameReset(true);
    slotOf(1).nodes = 1000000000;  // a child's nodes of earlier searches
    lastSharedNodes = 12345;
    const TestSearchResult again = searchTestPosition(Middlegame, 5);
    searchHooks = savedHooks;
    ASSERT_TRUE(fresh.searched && again.searched);
    EXPECT_EQ(again.nodes, fresh.nodes);  // one process: the same tree
    EXPECT_EQ(ownProcessSlot().busy, 0u);
}

}  // namespace
