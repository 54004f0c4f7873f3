// Fixture for the tree-search tests: tables built, a small private hash, no
// output and no input polling, and a new game before every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/tables.h"
#include "driver/position_command.h"
#include "eval/evaluate.h"
#include "driver/engine_state.h"
#include "parallel/hash_memory.h"
#include "search/search.h"

// The square names of a move text seen from the other side of the board.
inline std::string mirrorMoveText(std::string move) {
    for (size_t i = 1; i < move.size() && i < 4; i += 2) move[i] = static_cast<char>('1' + ('8' - move[i]));
    return move;
}

template <uint64_t HashEntries>
class SearchFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initTables();
        releaseHash();
        options.hashEntries = HashEntries;
        options.largePagesOption = false;
        allocateHash();
    }
    static void TearDownTestSuite() {
        releaseHash();
        options.hashEntries = EngineOptions{}.hashEntries;
        options.largePagesOption = EngineOptions{}.largePagesOption;
    }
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
