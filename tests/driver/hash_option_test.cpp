// The Hash option over pipes: the engine answers and searches correctly after
// every change of the table's size, alone and with children sharing the table,
// and a size the system refuses is halved until it fits, and play goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/engine_process.h"
#include "tests/support/info_line.h"

namespace {

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

struct SearchResult {
    std::optional<long long> nodes;  // of the final line: the search's signature at one process
    std::string move;
};

SearchResult searchStart(EngineProcess& engine, const std::string& go) {
    engine.send("position startpos");
    engine.send(go);
    const std::vector<std::string> lines = engine.readUntilPrefix("bestmove");
    SearchResult result;
    if (const std::optional<std::string> last = finalInfoLine(lines)) result.nodes = infoNumber(*last, "nodes");
    if (!lines.empty() && startsWith(lines.back(), "bestmove"))
        result.move = lines.back().substr(9, lines.back().find(' ', 9) - 9);
    return result;
}

// True when the command was taken and "readyok" followed.
bool ready(EngineProcess& engine, const std::string& command) {
    const std::vector<std::string> lines = engine.exchange(command);
    return lines.empty() || lines.back() != "<no readyok>";
}

bool legalAtStart(EngineProcess& engine, const std::string& move) {
    engine.exchange("position startpos");
    const std::vector<std::string> moves = legalMoves(engine);
    return std::find(moves.begin(), moves.end(), move) != moves.end();
}

// One process: a table of a new size is clean, so a search after each change
// is the search of a fresh engine at that size, node for node.
TEST(HashOption, SearchesAfterEverySizeChangeAsOnAFreshTable) {
    EngineProcess engine;
    std::vector<SearchResult> results;
    for (int megabytes : {64, 1, 64, 16}) {
        ASSERT_TRUE(ready(engine, "setoption name Hash value " + std::to_string(megabytes))) << megabytes;
        results.push_back(searchStart(engine, "go depth 8"));
        ASSERT_TRUE(results.back().nodes) << megabytes;
        EXPECT_TRUE(legalAtStart(engine, results.back().move)) << megabytes << " " << results.back().move;
    }
    EXPECT_EQ(results[2].nodes, results[0].nodes);

    EngineProcess fresh;  // the default 16 MB
    EXPECT_EQ(searchStart(fresh, "go depth 8").nodes, results[3].nodes);
}

// With children the table is a shared mapping that each of them opens anew.
TEST(HashOption, ChildrenShareEveryNewTable) {
    EngineProcess engine({}, {}, 2);
    for (int megabytes : {32, 2, 128}) {
        ASSERT_TRUE(ready(engine, "setoption name Hash value " + std::to_string(megabytes))) << megabytes;
        // Deep enough that the master opens split points for its child.
        const SearchResult result = searchStart(engine, "go depth 14");
        EXPECT_TRUE(legalAtStart(engine, result.move)) << megabytes << " " << result.move;
    }
    // Analysis on the new table answers "isready" and ends on "stop".
    engine.send("position startpos");
    engine.send("go infinite");
    engine.send("isready");
    EXPECT_TRUE(engine.expect("readyok")) << "isready during the search";
    engine.send("stop");
    const std::optional<std::string> best = engine.expect("bestmove");
    ASSERT_TRUE(best);
    EXPECT_TRUE(legalAtStart(engine, best->substr(9, best->find(' ', 9) - 9))) << *best;
}

// The sanitizer reserves far more address space than any limit; Windows has no such limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
// The largest Hash in an engine whose address space is limited to 300 MB (an
// engine with its other tables takes about 100 MB): the table halves, with
// its "info string", to a size that fits, shared by the child, and the engine plays.
TEST(HashOption, RefusedSizeHalvesAndPlaysOn) {
    EngineProcess engine({"-c", "ulimit -v 307200 && exec " TOLM_BINARY}, "/bin/sh");
    ASSERT_TRUE(engine.expect("Tolm"));
    ASSERT_TRUE(ready(engine, "setoption name Threads value 2"));
    // Where the system grants huge pages, "Large page hash" comes too.
    std::string reduced;
    for (const std::string& line : engine.exchange("setoption name Hash value 65536"))
        if (startsWith(line, "info string")) reduced = line;
    unsigned long long kilobytes = 0, refused = 0;
    ASSERT_EQ(std::sscanf(reduced.c_str(), "info string Hash reduced to %llu KB: the system refused %llu KB",
                          &kilobytes, &refused),
              2)
        << reduced;
    EXPECT_GE(kilobytes, 1024u);
    EXPECT_LT(kilobytes, 300u * 1024);
    EXPECT_EQ(kilobytes & (kilobytes - 1), 0u) << "a power of two";
    EXPECT_EQ(refused, 65536ull * 1024);

    const SearchResult result = searchStart(engine, "go depth 12");
    EXPECT_TRUE(legalAtStart(engine, result.move)) << result.move;
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), std::optional<int>(0));
}
#endif

}  // namespace
