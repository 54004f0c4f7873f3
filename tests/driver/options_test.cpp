// The "setoption" handler in process: parsing, clamping, the stored effect, and
// which changes restart the master's set-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "driver/command_loop.h"
#include "driver/engine_state.h"
#include "driver/held_commands.h"
#include "driver/options.h"
#include "parallel/process_model.h"
#include "tests/support/option_globals.h"

namespace {

// One row of the table: the command is run on reset options, then the thrown restart and the
// stored state are compared with what the row expects.
struct Case {
    const char* line;
    bool whileSearching;
    // Whether the handler must throw RestartRequested; false also covers a value equal to the
    // current one and a command held back by a search.
    bool restarts;
    // Evaluated after the command has run, since it reads the global options and not a copy.
    std::function<bool()> holds;   // the stored effect
    bool reallocateBefore = false;  // the opposite of what the option must leave
};

// The type is 64 bits wide because the largest size tested, 65536 * Mb, is 4294967296 entries, one
// more than 32 bits can hold.
constexpr uint64_t Mb = 65536;  // entries per megabyte

class Options : public OptionGlobalsTest {};

TEST_F(Options, ParsedClampedAndStored) {
    // Sizes round down to a power of two and are then compared with the current one: 100 gives 64
    // and restarts, while 31 gives 16, the size already set, and does not. Out-of-range numbers go
    // to the nearest end: -3 gives 1, and the twenty-digit number gives 65536.
    const Case cases[] = {
        {"setoption name Hash value 100", false, true,
         [] { return options.hashEntries == 64 * Mb && options.reallocateHash; }},
        {"setoption name Hash value 5000", false, true, [] { return options.hashEntries == 4096 * Mb; }},
        {"setoption name Hash value 65536", false, true, [] { return options.hashEntries == 65536 * Mb; }},
        {"setoption name Hash value 99999999999999999999", false, true,
         [] { return options.hashEntries == 65536 * Mb; }},
        {"setoption name Hash value -3", false, true, [] { return options.hashEntries == 1 * Mb; }},
        {"setoption name HASH value 2x", false, true, [] { return options.hashEntries == 2 * Mb; }},
        {"setoption name Hash value 31", false, false, [] { return options.hashEntries == 16 * Mb; }},
        {"setoption name Hash value 64", true, false, [] { return options.hashEntries == 16 * Mb; }},
        {"setoption name Threads value 20", false, true,
         [] { return options.requestedProcessCount == 16 && !options.reallocateHash; }, true},
        {"setoption name Threads value -1", false, true, [] { return options.requestedProcessCount == 1; }},
        {"setoption name Threads value 4", false, false, [] { return options.requestedProcessCount == 0; }},
        // Under a search the restarting options are held, not applied.
        {"setoption name threads value 2", true, false, [] { return options.requestedProcessCount == 0; }},
        {"setoption name MultiPV value 300", false, false, [] { return options.multiPv == 300 && stopRequested; }},
        {"setoption name Ponder value true", false, false, [] { return options.ponderOption; }},
        {"setoption name ponder value True", false, false, [] { return options.ponderOption; }},
        {"setoption name Ponder value yes", false, false, [] { return !options.ponderOption; }},
        {"setoption name PV Hash value false", false, false,
         [] { return !options.pvHashOption && options.hashEntries == 16 * Mb; }},
        {"setoption name pv hash value FALSE", false, false, [] { return !options.pvHashOption; }},
        {"setoption name Aspiration window value false", false, false, [] { return !options.aspirationOption; }},
        {"setoption name CPUTime value TRUE", false, false, [] { return options.cpuTimeOption; }},
        {"setoption name Large memory pages value false", false, true,
         [] { return !options.largePagesOption && options.reallocateHash; }},
        {"setoption name Large memory pages value false", true, false, [] { return options.largePagesOption; }},
        {"setoption name Large memory pages value true", false, false, [] { return options.largePagesOption; }},
        {"setoption name Hashish value 1", false, true, [] { return options.hashEntries == 1 * Mb; }},  // first letters
        {"setoption name Contempt value 10", false, false, [] { return options.hashEntries == 16 * Mb; }},
    };
    // The upper bound for Threads, so the row asking for 20 must store 16.
    processorCount = 16;
    for (const Case& c : cases) {
        // Each row starts from the defaults, so an expectation such as 16 * Mb means that this
        // row's command left the size alone.
        options = EngineOptions{};
        // With four processes running, "Threads value 4" is no change: it must not restart, and
        // the request stays 0.
        options.processCount = 4;
        // Starting from true lets the Threads row prove that the handler clears the flag; from the
        // default false, that check would pass even if nothing touched it.
        options.reallocateHash = c.reallocateBefore;
        searching = c.whileSearching;
        // Cleared for each row so that the MultiPV row can show that its command raised the flag.
        stopRequested = false;
        bool restarted = false;
        try {
            setOptionCommand(c.line, c.whileSearching);
        } catch (const RestartRequested&) {
            restarted = true;
        }
        EXPECT_EQ(restarted, c.restarts) << c.line;
        // Checked after the catch as well, so a restarting option must be stored before the
        // exception leaves the handler.
        EXPECT_TRUE(c.holds()) << c.line;
    }
}

// Threads never asks for more processes than the processors the engine may use.
TEST_F(Options, ThreadsIsClampedToTheAllowedProcessors) {
    // Not a power of two, so this also shows that a process count is clamped but not rounded as a
    // table size is.
    processorCount = 7;
    options = EngineOptions{};
    options.processCount = 4;
    EXPECT_THROW(setOptionCommand("setoption name Threads value 100", false), RestartRequested);
    EXPECT_EQ(options.requestedProcessCount, 7);
    // The value is compared after clamping: 100 becomes 7, which now equals the running count, so
    // no restart is due and no request is stored.
    options.processCount = 7;
    options.requestedProcessCount = 0;
    EXPECT_NO_THROW(setOptionCommand("setoption name Threads value 100", false));  // already at the maximum
    EXPECT_EQ(options.requestedProcessCount, 0);
}

// What a search held is applied in one go once its bestmove is written: the
// option values asked for last, one restart, and no restart for values that
// did not change.
TEST_F(Options, HeldChangesApplyAfterTheSearch) {
    processorCount = 16;
    options = EngineOptions{};
    options.processCount = 4;
    // The second argument says a search is running, so these three commands are only held; the
    // later Hash value must replace the earlier one.
    setOptionCommand("setoption name Threads value 2", true);
    setOptionCommand("setoption name Hash value 64", true);
    setOptionCommand("setoption name Hash value 32", true);
    EXPECT_EQ(options.hashEntries, 16 * Mb);
    bool restarted = false;
    try {
        applyHeldCommands();
    } catch (const RestartRequested&) {
        restarted = true;
    }
    // One exception ends the call, so both the process count and the table size must be stored
    // before it is thrown.
    EXPECT_TRUE(restarted);
    EXPECT_EQ(options.requestedProcessCount, 2);
    EXPECT_EQ(options.hashEntries, 32 * Mb);
    // A Threads change alone clears this flag, as the table above shows; applied together with a
    // Hash change, it must still end up set.
    EXPECT_TRUE(options.reallocateHash);

    // Held values equal to the current ones change nothing; a second apply has nothing left.
    options = EngineOptions{};
    // Makes the held Threads value equal to the running count; large pages are already on by
    // default.
    options.processCount = 4;
    setOptionCommand("setoption name Threads value 4", true);
    setOptionCommand("setoption name Large memory pages value true", true);
    EXPECT_NO_THROW(applyHeldCommands());
    EXPECT_NO_THROW(applyHeldCommands());
}

// Tabs and carriage returns count as blanks, a run of blanks becomes one space, and blanks at
// either end vanish, so a line of nothing else becomes empty.
TEST(CommandLine, WhiteSpaceIsOneSeparator) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"isready ", "isready"},
        {"\tisready", "isready"},
        {"position\tstartpos\tmoves\te2e4", "position startpos moves e2e4"},
        {"  setoption  name   Large memory\t pages value  false \r", "setoption name Large memory pages value false"},
        {" \t ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The function rewrites its argument in place, so each literal is first copied to a
        // writable buffer, which is larger than any input here.
        char line[128];
        std::snprintf(line, sizeof line, "%s", c.in);
        normalizeCommandLine(line);
        EXPECT_STREQ(line, c.out) << c.in;
    }
}

}  // namespace
