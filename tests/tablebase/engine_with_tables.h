// An engine over pipes with the test tables set, and what the tablebase tests
// read from it: the probe command's lines, a search's lines, folders of tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "oracle_positions.h"
#include "platform/process.h"
#include "tests/support/engine_process.h"
#include "tests/support/info_line.h"

#ifdef _WIN32
constexpr char PathSeparator = ';';
#else
constexpr char PathSeparator = ':';
#endif

inline bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The "probe" command's answer: the position's line and each move's class and DTZ.
struct ProbeAnswer {
    std::string first;  // "wdl W dtz D" or "no tablebase result: ..."
    std::map<std::string, std::pair<std::string, int>> moves;
};

// Reads the answers of consecutive probe commands out of lines.
inline std::vector<ProbeAnswer> probeAnswers(const std::vector<std::string>& lines) {
    std::vector<ProbeAnswer> answers;
    for (const std::string& line : lines) {
        if (startsWith(line, "wdl ") || startsWith(line, "no tablebase result: ")) {
            answers.push_back({line, {}});
            continue;
        }
        char move[8], name[16];
        int dtz;
        if (!answers.empty() && std::sscanf(line.c_str(), "%7s %15s dtz %d", move, name, &dtz) == 3)
            answers.back().moves[move] = {name, dtz};
    }
    return answers;
}

// The search's lines up to its bestmove.
inline std::vector<std::string> search(EngineProcess& engine, const std::string& go) {
    engine.send(go);
    return engine.readUntilPrefix("bestmove");
}

inline std::string bestMoveOf(const std::vector<std::string>& lines) {
    if (lines.empty() || !startsWith(lines.back(), "bestmove ")) return "";
    const std::string rest = lines.back().substr(9);
    return rest.substr(0, rest.find(' '));
}

// Every line that gives nodes also gives tbhits.
inline void expectTbhitsWithNodes(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (infoNumber(line, "nodes")) {
            EXPECT_TRUE(infoNumber(line, "tbhits").has_value()) << line;
        }
}

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) {
        path_ = std::filesystem::temp_directory_path() /
                (name + " " + std::to_string(ownProcessId()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string text() const { return path_.string(); }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }
    // Copies these tables (both kinds) from the test tables.
    void copyTables(const std::vector<std::string>& materials) const {
        for (const std::string& m : materials)
            for (const char* ext : {".rtbw", ".rtbz"})
                std::filesystem::copy_file(std::filesystem::path(tableFolder()) / (m + ext), path_ / (m + ext));
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

// An engine past its banner with the test tables set.
class EngineWithTables : public ::testing::Test {
protected:
    explicit EngineWithTables(int threads = 1) : engine({}, {}, threads) {}

    void SetUp() override {
        ASSERT_TRUE(engine.readLine().has_value());
        const std::vector<std::string> lines = engine.exchange("setoption name SyzygyPath value " + tableFolder());
        ASSERT_EQ(lines, std::vector<std::string>{"info string Syzygy tables: 35 WDL and 35 DTZ files, up to 4 pieces"});
    }

    ProbeAnswer probe(const std::string& fen) {
        engine.send("position fen " + fen);
        const std::vector<ProbeAnswer> answers = probeAnswers(engine.exchange("probe"));
        return answers.size() == 1 ? answers[0] : ProbeAnswer{"<no answer>", {}};
    }

    EngineProcess engine;
};
