// Fixture for the tree-search tests: tables built, a small private hash, no
// output and no input polling, and a new game before every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "board/tables.h"
#include "driver/engine_state.h"
#include "parallel/hash_memory.h"
#include "search/search.h"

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
};
