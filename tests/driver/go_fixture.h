// An engine over pipes for the tests of "go" and of commands during a search,
// with the helpers that read its answers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "driver/version.h"
#include "tests/support/engine_process.h"

namespace {

// The first line the engine writes.
const std::string Banner = std::string(EngineName) + " " + EngineVersion;

using Clock = std::chrono::steady_clock;

inline long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

inline bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

inline std::vector<std::string> withPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (startsWith(line, prefix)) found.push_back(line);
    return found;
}

// An engine past its banner with the start position set.
class GoTest : public ::testing::Test {
protected:
    EngineProcess engine;

    void SetUp() override { ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner)); }

    // Every line up to and including the bestmove line.
    std::vector<std::string> untilBestMove(int timeoutMs = EngineProcess::DefaultTimeoutMs) {
        return engine.readUntilPrefix("bestmove", timeoutMs);
    }

    // Whatever the engine writes within the next ms milliseconds.
    std::vector<std::string> linesFor(int ms) {
        std::vector<std::string> lines;
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            auto line = engine.readLine(static_cast<int>(left));
            if (!line) break;
            lines.push_back(*line);
        }
        return lines;
    }

    static std::string bestMoveOf(const std::vector<std::string>& lines) {
        if (lines.empty() || !startsWith(lines.back(), "bestmove ")) return "<none>";
        std::string rest = lines.back().substr(9);
        return rest.substr(0, rest.find(' '));
    }

    std::vector<std::string> legalMoves() { return ::legalMoves(engine); }

    void expectLegal(const std::string& move) {
        std::vector<std::string> moves = legalMoves();
        ASSERT_FALSE(moves.empty());
        EXPECT_NE(std::find(moves.begin(), moves.end(), move), moves.end()) << move;
    }
};

}  // namespace
