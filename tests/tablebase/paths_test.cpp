// Loading folders: several with one missing, a folder name with spaces,
// loading twice, and the empty path unloading everything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "oracle_positions.h"
#include "platform/process.h"
#include "tablebase/tablebase.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// A colon can't separate folders on Windows, where it is part of a drive such as C:.
constexpr char Separator = ';';
#else
constexpr char Separator = ':';
#endif

// The split gives 5 WDL files in one folder and 30 in the other, so the counts and the materials
// that answer show which folders are loaded.
class TablebasePaths : public ::testing::Test {
protected:
    fs::path root;

    // The test tables split over two folders: the 3-piece ones and the rest.
    void SetUp() override {
        // A folder of each test's own: CTest runs them side by side, and other
        // builds' runs may share the temporary folder.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = fs::temp_directory_path() / ("tolm tablebase paths " + test + " " + std::to_string(ownProcessId()));
        // copy_file fails on a file that exists, so leftovers of an earlier run are cleared.
        fs::remove_all(root);
        fs::create_directories(root / "three pieces");
        fs::create_directories(root / "four");
        for (const auto& entry : fs::directory_iterator(tableFolder())) {
            const std::string name = entry.path().filename().string();
            // The length of the name tells the piece count: KQvK.rtbw has 9 characters, KQvKR.rtbw
            // and KBNvK.rtbw have 10.
            const bool three = name.size() == std::string("KQvK.rtbw").size();
            fs::copy_file(entry.path(), root / (three ? "three pieces" : "four") / name);
        }
        // Runs initTables() before a test loads tables.
        setPosition("8/8/8/8/8/8/8/K1k5 w - - 0 1");
    }
    void TearDown() override {
        // Has to come before the removal, as Windows won't delete a mapped file.
        unloadTablebases();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string folder(const char* name) const { return (root / name).string(); }

    // The oracle's WDL for the first fixture position of the material, or false when the probe fails.
    static bool probesRight(const std::string& material) {
        for (const OraclePosition& p : oraclePositions()) {
            if (p.material != material) continue;
            setPosition(p.fen);
            int wdl;
            // Only the first match is probed. wdl is compared only after a successful probe, since
            // it is unset before.
            return probeWdl(wdl) && wdl == p.wdl;
        }
        // A material without positions ends here too, so a misspelt name would let an EXPECT_FALSE
        // pass unnoticed.
        return false;
    }
};

TEST_F(TablebasePaths, SeveralFoldersWithOneMissing) {
    // The missing folder stands in the middle, so the scan has to go on past it to find the
    // four-piece tables.
    const std::string path = folder("three pieces") + Separator + folder("not there") + Separator + folder("four");
    const TablebaseScan scan = loadTablebases(path.c_str(), false);
    EXPECT_EQ(scan.wdlFiles, 35);
    EXPECT_EQ(scan.dtzFiles, 35);
    EXPECT_EQ(scan.largestPieces, 4);
    EXPECT_EQ(tablebaseLargest(), 4);
    EXPECT_TRUE(probesRight("KQvK"));
    EXPECT_TRUE(probesRight("KQvKR"));
}

TEST_F(TablebasePaths, OneFolderWithSpacesHoldsItsTablesOnly) {
    const TablebaseScan scan = loadTablebases(folder("three pieces").c_str(), false);
    EXPECT_EQ(scan.wdlFiles, 5);
    EXPECT_EQ(scan.largestPieces, 3);
    EXPECT_TRUE(probesRight("KRvK"));
    ASSERT_TRUE(setPosition("8/8/8/8/8/2k5/8/KQ5r w - - 0 1"));
    int wdl;
    EXPECT_FALSE(probeWdl(wdl));  // four pieces: more than the largest table
}

TEST_F(TablebasePaths, LoadingAgainReplacesTheTables) {
    loadTablebases(folder("four").c_str(), false);
    EXPECT_TRUE(probesRight("KQvKR"));
    const TablebaseScan again = loadTablebases(folder("four").c_str(), false);
    // 30 and not 60: the second load replaces the first instead of adding to it.
    EXPECT_EQ(again.wdlFiles, 30);
    EXPECT_TRUE(probesRight("KQvKR"));
    const TablebaseScan other = loadTablebases(folder("three pieces").c_str(), false);
    EXPECT_EQ(other.wdlFiles, 5);
    // The tables of the earlier folder must be gone, not merely left out of the count.
    EXPECT_FALSE(probesRight("KQvKR"));
    EXPECT_TRUE(probesRight("KQvK"));
}

TEST_F(TablebasePaths, TheSameFolderTwiceCountsItsFilesOnce) {
    const std::string path = folder("four") + Separator + folder("four");
    EXPECT_EQ(loadTablebases(path.c_str(), false).wdlFiles, 30);
}

TEST_F(TablebasePaths, AnEmptyPathUnloads) {
    // "<empty>" is how UCI writes an empty string value. The tables are loaded again in each
    // round, so both spellings have something to unload.
    for (const char* empty : {"", "<empty>"}) {
        loadTablebases(folder("four").c_str(), false);
        ASSERT_TRUE(probesRight("KQvKR"));
        const TablebaseScan scan = loadTablebases(empty, false);
        EXPECT_EQ(scan.wdlFiles, 0);
        EXPECT_EQ(scan.largestPieces, 0);
        EXPECT_EQ(tablebaseLargest(), 0);
        EXPECT_FALSE(probesRight("KQvKR"));
    }
}

TEST_F(TablebasePaths, HitsCountSuccessfulProbesOnly) {
    loadTablebases(folder("four").c_str(), false);
    // The counter may already hold hits from other tests, so only the difference is checked.
    const uint64_t before = tablebaseHits;
    ASSERT_TRUE(probesRight("KQvKR"));
    // probesRight makes a single probeWdl call, so a success adds exactly 1.
    EXPECT_EQ(tablebaseHits, before + 1);
    ASSERT_TRUE(setPosition("8/8/8/4k3/8/8/8/KQ6 w - - 0 1"));  // KQvK: its table is in the other folder
    int wdl;
    EXPECT_FALSE(probeWdl(wdl));
    EXPECT_EQ(tablebaseHits, before + 1);
}

TEST_F(TablebasePaths, WithoutDtzFilesTheMovesKeepTheirClasses) {
    fs::create_directories(root / "wdl only");
    for (const auto& entry : fs::directory_iterator(tableFolder()))
        if (entry.path().extension() == ".rtbw") fs::copy_file(entry.path(), root / "wdl only" / entry.path().filename());
    const TablebaseScan scan = loadTablebases(folder("wdl only").c_str(), false);
    EXPECT_EQ(scan.dtzFiles, 0);
    int checked = 0;
    for (const OraclePosition& p : oraclePositions()) {
        // Draws are skipped because they need no DTZ file, and probeDtz must fail below. They are
        // tested first and so don't use up the 50 positions checked.
        if (p.wdl == 0 || ++checked > 50) continue;
        ASSERT_TRUE(setPosition(p.fen));
        int wdl, dtz;
        EXPECT_TRUE(probeWdl(wdl));
        EXPECT_EQ(wdl, p.wdl) << p.fen;
        EXPECT_FALSE(probeDtz(dtz)) << p.fen;
        TablebaseRootMove moves[256];
        const int count = probeRootMoves(moves);
        ASSERT_GT(count, 0) << p.fen;
        int winning = 0;
        for (int i = 0; i < count; ++i) {
            // Cursed wins count as well, as they do in the oracle's list of winning moves.
            winning += moves[i].wdl > 0;
            // Known only where no DTZ file is needed (a draw, a capture as the best move).
            if (!moves[i].dtzKnown) {
                EXPECT_EQ(moves[i].dtz, 0);
            }
        }
        // The classes come from WDL results alone, so they must match the oracle even with no DTZ
        // file loaded.
        EXPECT_EQ(size_t(winning), p.moves[0].size()) << p.fen;
    }
}

TEST_F(TablebasePaths, CastlingRightsOrTooManyPiecesAreNotProbed) {
    loadTablebases(tableFolder().c_str(), false);
    int wdl;
    ASSERT_TRUE(setPosition("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"));
    EXPECT_FALSE(probeWdl(wdl));
    // The same pieces without the castling right: the right alone made the probe fail.
    ASSERT_TRUE(setPosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
    EXPECT_TRUE(probeWdl(wdl));
    // Five pieces, one more than the largest table holds.
    ASSERT_TRUE(setPosition("4k3/8/8/8/8/8/8/RN2K1N1 w - - 0 1"));
    EXPECT_FALSE(probeWdl(wdl));
}

}  // namespace
