// Fixture for the tree-search tests: tables built, a small private hash, no
// output and no input polling, and a new game before every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "board/tables.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "eval/evaluate.h"
#include "driver/engine_state.h"
#include "parallel/hash_memory.h"
#include "search/hash_table.h"
#include "search/search.h"

// A copy of the current position's transposition entry (its date refreshed), or none.
inline std::optional<TransEntry> transEntry() {
    TransEntry entry;
    if (!probeTrans(entry)) return std::nullopt;
    return entry;
}

// The square names of a move text seen from the other side of the board.
inline std::string mirrorMoveText(std::string move) {
    for (size_t i = 1; i < move.size() && i < 4; i += 2) move[i] = static_cast<char>('1' + ('8' - move[i]));
    return move;
}

// A hash table of its own for a test suite, in ordinary pages, and the
// engine's option values back when the suite is done.
inline void usePrivateHash(uint64_t entries) {
    releaseHash();
    options.hashEntries = entries;
    options.largePagesOption = false;
    allocateHash();
}
inline void releasePrivateHash() {
    releaseHash();
    options.hashEntries = EngineOptions{}.hashEntries;
    options.largePagesOption = EngineOptions{}.largePagesOption;
}

template <uint64_t HashEntries>
class SearchFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initTables();
        usePrivateHash(HashEntries);
    }
    static void TearDownTestSuite() { releasePrivateHash(); }
    void SetUp() override {
        newGameReset(true);
        printing = false;
        inputPolling = false;
        lastPollNodes = 0;
    }
    void TearDown() override {
        printing = true;
        inputPolling = true;
    }

    static void setUp(const std::string& fen) {
        ASSERT_TRUE(readFen(fen.c_str())) << fen;
        evaluate();
    }
    static bool whiteToMove() { return currentState->side == White; }
    static int pv(int alpha, int beta, int depth) {
        return whiteToMove() ? pvSearch<White>(alpha, beta, depth, 0) : pvSearch<Black>(alpha, beta, depth, 0);
    }
    static int scout(int beta, int depth, uint32_t flags = ChildFlags) {
        return whiteToMove() ? scoutSearch<White>(beta, depth, flags) : scoutSearch<Black>(beta, depth, flags);
    }
    static std::string text(uint32_t move) {
        char buffer[8];
        moveToText(static_cast<Move>(move), buffer);
        return buffer;
    }
};
