// "tolm bench": the node count of the fixed bench run is the search's signature,
// stored in tests/data/bench_signature.txt and updated by every commit that
// changes the search on purpose.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/engine_process.h"

TEST(Bench, SignatureMatchesTheStoredValue) {
    std::ifstream stored(std::string(TOLM_TEST_DATA) + "/bench_signature.txt");
    std::string expected;
    ASSERT_TRUE(stored >> expected);

    EngineProcess engine({"bench"});
    std::vector<std::string> lines;
    while (auto line = engine.readLine(60000)) lines.push_back(*line);
    EXPECT_EQ(engine.waitExit(5000), std::optional<int>(0));
    ASSERT_GE(lines.size(), 3u);
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 3].rfind("Total time (ms): ", 0), 0u) << lines[n - 3];
    EXPECT_EQ(lines[n - 2], "Nodes searched: " + expected);
    EXPECT_EQ(lines[n - 1].rfind("Nodes/second: ", 0), 0u) << lines[n - 1];
}

TEST(Bench, SameSignatureInsideTheCommandLoop) {
    std::ifstream stored(std::string(TOLM_TEST_DATA) + "/bench_signature.txt");
    std::string expected;
    ASSERT_TRUE(stored >> expected);

    // After a search has filled the tables, bench clears them first; with
    // children running it still searches with one process.
    EngineProcess engine({}, {}, 4);
    engine.send("position startpos moves e2e4");
    engine.send("go depth 5");
    ASSERT_TRUE(engine.expect("bestmove "));
    engine.send("bench");
    EXPECT_EQ(engine.expect("Nodes searched: ", 60000), std::optional<std::string>("Nodes searched: " + expected));
    // The engine goes on as before, reports included.
    engine.send("go depth 1");
    EXPECT_TRUE(engine.expect("bestmove "));
}
