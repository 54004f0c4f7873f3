// Every position of the independent prober's set: the WDL, the DTZ and the
// class of each legal move must be exactly its results.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "board/move_text.h"
#include "oracle_positions.h"
#include "tablebase/tablebase.h"

namespace {

// The tables are loaded once for the whole suite, so a test here must not unload or replace them.
class OracleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs initTables() before the tables are loaded.
        setPosition("8/8/8/8/8/8/8/K1k5 w - - 0 1");
        const TablebaseScan scan = loadTablebases(tableFolder().c_str(), true);
        ASSERT_EQ(scan.wdlFiles, 35);
        ASSERT_EQ(scan.dtzFiles, 35);
        ASSERT_EQ(scan.largestPieces, 4);
    }
    static void TearDownTestSuite() { unloadTablebases(); }
};

TEST_F(OracleTest, TheFixtureHasItsPositions) {
    const auto& positions = oraclePositions();
    EXPECT_EQ(positions.size(), 3320u);
    // A FEN without " - - " has a castling right or an en passant square. Castling positions
    // aren't probed, and the next test needs a result for each position, so these 33 are the en
    // passant ones.
    EXPECT_EQ(std::count_if(positions.begin(), positions.end(),
                            [](const OraclePosition& p) { return p.fen.find(" - - ") == std::string::npos; }),
              33);
}

TEST_F(OracleTest, WdlAndDtzEqualTheOracle) {
    int wrong = 0;
    for (const OraclePosition& p : oraclePositions()) {
        ASSERT_TRUE(setPosition(p.fen)) << p.fen;
        int wdl = 99, dtz = 99;
        const bool wdlFound = probeWdl(wdl), dtzFound = probeDtz(dtz);
        if (!wdlFound || !dtzFound || wdl != p.wdl || dtz != p.dtz) {
            // The count goes up for each mismatch, but only the first 20 are printed.
            if (++wrong <= 20)
                ADD_FAILURE() << p.fen << ": wdl " << (wdlFound ? std::to_string(wdl) : "none") << " dtz "
                              << (dtzFound ? std::to_string(dtz) : "none") << ", oracle " << p.wdl << " " << p.dtz;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(OracleTest, EachRootMoveHasTheOraclesClass) {
    int wrong = 0;
    for (const OraclePosition& p : oraclePositions()) {
        ASSERT_TRUE(setPosition(p.fen)) << p.fen;
        TablebaseRootMove moves[256];
        const int count = probeRootMoves(moves);
        ASSERT_GE(count, 0) << p.fen;
        std::vector<std::string> found[3];
        for (int i = 0; i < count; ++i) {
            // Room for the longest move, a promotion such as e7e8q, and its closing zero.
            char text[6];
            moveToText(moves[i].move, text);
            EXPECT_TRUE(moves[i].dtzKnown) << p.fen << " " << text;
            if (moves[i].mates) {
                // The value is seen from the side left to move, which is mated, so it is negative
                // although the move wins.
                EXPECT_EQ(moves[i].dtz, -1) << p.fen << " " << text;
            }
            // The same order as OraclePosition::moves: winning, drawing, losing. A cursed win (1)
            // goes with the wins and a blessed loss (-1) with the losses.
            found[moves[i].wdl > 0 ? 0 : moves[i].wdl == 0 ? 1 : 2].push_back(text);
        }
        // The oracle's lists are sorted too, so the comparison below doesn't depend on the order
        // of move generation.
        for (auto& list : found) std::sort(list.begin(), list.end());
        for (int c = 0; c < 3; ++c)
            if (found[c] != p.moves[c] && ++wrong <= 20) {
                std::ostringstream text;
                for (const auto& m : found[c]) text << m << ",";
                ADD_FAILURE() << p.fen << ": class " << c << " has " << text.str();
            }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
