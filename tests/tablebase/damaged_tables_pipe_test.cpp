// Damaged table files as a GUI's engine meets them: each is named in an
// "info string", and the engine keeps answering and playing legal moves in
// the damaged table's positions.
#include <fstream>

#include "engine_with_tables.h"

namespace {

struct Damage {
    const char* name;
    const char* file;
    long size;    // the file cut to this many bytes (-1: not cut)
    long offset;  // 16 bytes changed from here (-1: none; -2: the middle)
    const char* material;
};

const Damage damages[] = {
    {"CutShort", "KBNvK.rtbw", 600, -1, "KBNvK"},
    {"ZeroLength", "KQvK.rtbz", 0, -1, "KQvK"},
    {"WrongMagic", "KRvK.rtbw", -1, 0, "KRvK"},
    {"HeaderBytes", "KRvKN.rtbz", -1, 20, "KRvKN"},
    {"BodyBytes", "KQvKR.rtbw", -1, -2, "KQvKR"},
};

// The case's name in the test's name, not its bytes.
void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

void damage(const std::filesystem::path& file, const Damage& d) {
    const long size = static_cast<long>(std::filesystem::file_size(file));
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    if (d.size >= 0) std::filesystem::resize_file(file, static_cast<uintmax_t>(d.size));
    if (d.offset == -1) return;
    const long at = d.offset == -2 ? size / 2 : d.offset;
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    char bytes[16];
    f.seekg(at);
    f.read(bytes, sizeof bytes);
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<char>(bytes[i] ^ (0x5A + 17 * i));
    f.seekp(at);
    f.write(bytes, sizeof bytes);
}

class DamagedTablesOverPipes : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedTablesOverPipes, NamedInAnInfoStringWhileTheEngineKeepsPlaying) {
    const Damage& d = GetParam();
    ScratchFolder folder(std::string("tolm damaged ") + d.name);
    for (const auto& entry : std::filesystem::directory_iterator(tableFolder()))
        std::filesystem::copy_file(entry.path(), folder.file(entry.path().filename().string()));
    damage(folder.file(d.file), d);

    EngineProcess engine;
    ASSERT_TRUE(engine.readLine().has_value());
    std::vector<std::string> lines = engine.exchange("setoption name SyzygyPath value " + folder.text());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(startsWith(lines.back(), "info string Syzygy tables: ")) << lines.back();
    // The damaged table's positions: probed, then searched a little.
    int searched = 0;
    for (const OraclePosition& p : oraclePositions()) {
        if (p.material != d.material) continue;
        engine.send("position fen " + p.fen);
        const std::vector<std::string> answer = engine.exchange("probe");
        ASSERT_FALSE(answer.empty()) << p.fen;
        lines.insert(lines.end(), answer.begin(), answer.end());
        // A result given is the right one.
        for (const std::string& line : answer)
            if (startsWith(line, "wdl ")) {
                EXPECT_EQ(line, "wdl " + std::to_string(p.wdl) + " dtz " + std::to_string(p.dtz)) << p.fen;
            }
        if (searched++ < 4) {
            const std::vector<std::string> legal = legalMoves(engine);
            const std::vector<std::string> game = search(engine, "go movetime 50");
            const std::string best = bestMoveOf(game);
            EXPECT_NE(std::find(legal.begin(), legal.end(), best), legal.end()) << p.fen << ": " << best;
            lines.insert(lines.end(), game.begin(), game.end());
        }
    }
    ASSERT_GT(searched, 0);
    bool named = false;
    for (const std::string& line : lines)
        named = named || (startsWith(line, "info string ") && line.find(d.file) != std::string::npos);
    EXPECT_TRUE(named) << d.name;
    EXPECT_EQ(engine.exchange("isready"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTablesOverPipes, ::testing::ValuesIn(damages),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
