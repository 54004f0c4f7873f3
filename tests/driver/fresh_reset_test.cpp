// The first reset of a fresh process leaves the history, counter-move and gain
// tables and the state stack as loaded: they must already be what a full
// new-game reset makes them, whatever the start-up before it has run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/move_picker.h"
#include "board/position.h"
#include "board/tables.h"
#include "driver/engine_state.h"
#include "eval/evaluate.h"

namespace {

std::vector<unsigned char> skippedTables() {
    const size_t stack = sizeof(PositionState) * (StateStackSize - 1);
    std::vector<unsigned char> bytes(sizeof historyTable + sizeof counterMoveTable + sizeof gainTable + stack);
    unsigned char* at = bytes.data();
    std::memcpy(at, historyTable, sizeof historyTable);
    std::memcpy(at += sizeof historyTable, counterMoveTable, sizeof counterMoveTable);
    std::memcpy(at += sizeof counterMoveTable, gainTable, sizeof gainTable);
    std::memcpy(at += sizeof gainTable, &stateStack[1], stack);
    return bytes;
}

// Run in a process of its own, started for this test alone: the other tests
// of the program have searched and dirtied every table.
TEST(FreshProcessReset, LeavesTheTablesAsAFullResetMakesThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            initTables();
            freshProcessReset();
            const std::vector<unsigned char> fresh = skippedTables();
            newGameReset(false);
            std::exit(skippedTables() == fresh ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
