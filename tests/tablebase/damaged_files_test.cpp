// Damaged table files, made by the test from copies in a folder of its own.
// With check sums verified, each is refused at the scan or on its first
// mapping. Without them (as for files too large to hash), the header and
// block checks alone must keep every probe safe: no crash, no read outside
// the file, and no result the independent prober contradicts (a probe either
// fails or is right).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "oracle_positions.h"
#include "platform/process.h"
#include "tablebase/tablebase.h"
#include "tablebase/tb_checksum.h"
#include "tablebase/tb_registry.h"

namespace fs = std::filesystem;

namespace {

// One damaged copy, described by its kind; offset and bytes are read only by the kinds named
// beside them.
struct Damage {
    const char* name;
    const char* file;
    enum Kind { CutTo, CutToHalf, Overwrite, Empty } kind;
    long offset;  // CutTo: the new size; Overwrite: where (negative: from the middle)
    int bytes;    // Overwrite: how many
    // True when the scan leaves the file out with or without check sums, so its count falls to 34.
    // The other files still count among the 35 and can only be refused later.
    bool refusedByScan;
};

// A CutTo row needs a file longer than its offset, because resize_file would lengthen a shorter
// one with zeros instead of cutting it.
const Damage damages[] = {
    {"WdlCutTo600Bytes", "KRvKP.rtbw", Damage::CutTo, 600, 0, true},
    {"DtzCutTo600Bytes", "KQvKR.rtbz", Damage::CutTo, 600, 0, true},
    {"WdlCutToHalf", "KPvKP.rtbw", Damage::CutToHalf, 0, 0, true},
    {"DtzCutToHalf", "KBNvK.rtbz", Damage::CutToHalf, 0, 0, true},
    {"WrongMagic", "KQvKR.rtbw", Damage::Overwrite, 0, 2, true},
    {"EmptyFile", "KRvK.rtbw", Damage::Empty, 0, 0, true},
    {"HeaderFlags", "KQvKR.rtbw", Damage::Overwrite, 4, 1, false},
    {"HeaderPieces", "KRvKP.rtbw", Damage::Overwrite, 6, 3, false},
    {"HeaderPiecesDtz", "KPvKP.rtbz", Damage::Overwrite, 5, 4, false},
    {"SixteenBytesNearStartWdl", "KQvKR.rtbw", Damage::Overwrite, 24, 16, false},
    {"SixteenBytesNearStartPawns", "KRvKP.rtbw", Damage::Overwrite, 40, 16, false},
    {"SixteenBytesNearStartDtz", "KRvKN.rtbz", Damage::Overwrite, 20, 16, false},
    {"SixteenBytesInTheBodyWdl", "KQvKR.rtbw", Damage::Overwrite, -1, 16, false},
    {"SixteenBytesInTheBodyPawns", "KPvKP.rtbw", Damage::Overwrite, -1, 16, false},
    {"SixteenBytesInTheBodyDtz", "KRvKP.rtbz", Damage::Overwrite, -1, 16, false},
};

// GoogleTest finds this through the argument's type; without it the Damage half of the parameter
// would print as raw bytes.
void PrintTo(const Damage& d, std::ostream* out) { *out << d.name << " (" << d.file << ")"; }

class DamagedFiles : public ::testing::TestWithParam<std::tuple<Damage, bool>> {
protected:
    fs::path folder;
    bool checksums = true;
    // Read when the fixture object is built, so before SetUp can set the limit to 0. GoogleTest
    // builds a new object for each test.
    const uint64_t savedLimit = tbChecksumLimit;

    void SetUp() override {
        const Damage& d = std::get<0>(GetParam());
        checksums = std::get<1>(GetParam());
        folder = fs::temp_directory_path() /
                 ("tolm-damaged-tables-" + std::string(d.name) + (checksums ? "-summed-" : "-unsummed-") +
                  std::to_string(ownProcessId()));
        // copy_file fails on a name that exists, so leftovers under the same process id have to go
        // first.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(tableFolder()))
            fs::copy_file(entry.path(), folder / entry.path().filename());
        damage(folder / d.file, d);
        if (!checksums) tbChecksumLimit = 0;
        // The first call runs initTables(), so this comes before the test body loads any table.
        setPosition("8/8/8/8/8/8/8/K1k5 w - - 0 1");
    }
    void TearDown() override {
        // Unloading goes first because Windows won't delete a file that is still mapped.
        unloadTablebases();
        tbChecksumLimit = savedLimit;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static void damage(const fs::path& file, const Damage& d) {
        // Taken before any change, since both the half cut and the middle offset are worked out
        // from the full size.
        const auto size = static_cast<long>(fs::file_size(file));
        // A copy can inherit a read-only mode from its source, and then the cut or the write would
        // fail.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        switch (d.kind) {
        case Damage::CutTo: fs::resize_file(file, d.offset); break;
        case Damage::CutToHalf: fs::resize_file(file, size / 2); break;
        case Damage::Empty: fs::resize_file(file, 0); break;
        case Damage::Overwrite: {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            const long at = d.offset >= 0 ? d.offset : size / 2;
            f.seekg(at);
            std::vector<char> bytes(d.bytes);
            f.read(bytes.data(), d.bytes);
            // XOR with a nonzero mask is sure to change the byte, whatever it held. The masks
            // start 0x5A, 0x6B; at i = 10 the sum is 260 and the cast keeps 4. None of the 16 has
            // a low byte of 0.
            for (int i = 0; i < d.bytes; ++i) bytes[i] = static_cast<char>(bytes[i] ^ (0x5A + 17 * i));
            // A file stream needs a seek between reading and writing, and the read has moved the
            // position on.
            f.seekp(at);
            f.write(bytes.data(), d.bytes);
            break;
        }
        }
    }
};

TEST_P(DamagedFiles, AreRefusedAndNoProbeIsWrong) {
    const Damage& d = std::get<0>(GetParam());
    const TablebaseScan scan = loadTablebases(folder.string().c_str(), true);
    const bool dtz = std::string(d.file).find(".rtbz") != std::string::npos;
    // Only the damaged file's own kind loses one: EmptyFile, a .rtbw, gives 34 WDL and 35 DTZ
    // files.
    EXPECT_EQ(scan.wdlFiles, d.refusedByScan && !dtz ? 34 : 35);
    EXPECT_EQ(scan.dtzFiles, d.refusedByScan && dtz ? 34 : 35);
    const std::string material = std::string(d.file).substr(0, std::string(d.file).find('.'));
    int wrong = 0, answered = 0, ofMaterial = 0;
    for (int pass = 0; pass < 2; ++pass) {  // the second pass sees the tables a first one dropped
        for (const OraclePosition& p : oraclePositions()) {
            ASSERT_TRUE(setPosition(p.fen));
            int wdl, dtzValue;
            // A failed probe is no error here; only an answer that differs from the oracle's is.
            if (probeWdl(wdl)) {
                ++answered;
                if (wdl != p.wdl) ++wrong;
            }
            if (probeDtz(dtzValue) && dtzValue != p.dtz) ++wrong;
            TablebaseRootMove moves[256];
            probeRootMoves(moves);
            ofMaterial += p.material == material;
        }
    }
    EXPECT_EQ(wrong, 0) << d.name;
    if (checksums || d.refusedByScan) {
        EXPECT_EQ(tbFilesRefused(), 1);
    } else {
        // Without check sums, changed bytes may pass unnoticed, so 0 is allowed. More than 1 would
        // mean that an undamaged file was refused.
        EXPECT_LE(tbFilesRefused(), 1);
    }
    EXPECT_GT(answered, 0);  // the other tables still answer
    // Guards against a file name whose material has no positions, which would leave the damage
    // untested.
    EXPECT_GT(ofMaterial, 0);
}

INSTANTIATE_TEST_SUITE_P(Tables, DamagedFiles, ::testing::Combine(::testing::ValuesIn(damages), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Damage, bool>>& info) {
                             // Test names must be unique and free of punctuation, so the mode is
                             // added as a word: WrongMagicSummed.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Summed" : "HeaderAndBlockChecksOnly");
                         });

}  // namespace
