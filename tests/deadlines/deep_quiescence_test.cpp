// Positions whose quiescence grows without end (pawns on the seventh rank for
// both sides with pieces behind them, many promotions, many queen captures
// with checks): over pipes, every search still answers its clock, "stop",
// "isready" and "quit" at once, with one process and with children.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/driver/go_fixture.h"
#include "search/time_control.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// The most an answer may lag: one poll interval of nodes and the pipes. The
// sanitizer builds search about ten times slower, so their interval is longer;
// under wine, the Windows build's pipes and process ends pass through a server.
#ifdef _WIN32
constexpr long long Slack = 250;
constexpr long long QuitSlack = 500;
#else
constexpr long long Slack = Sanitized ? 500 : 50;
constexpr long long QuitSlack = Sanitized ? 1000 : 100;
#endif

// The hard limit the engine sets for a clock of 2000 ms and no increment.
int hardLimitFor2000() {
    allotTime(2000, 0, 0);
    return limits.hardLimit;
}

struct DeepCase {
    const char* name;
    const char* fen;
};

// The FEN in a failure message and in CTest's list, not the struct's bytes.
void PrintTo(const DeepCase& c, std::ostream* out) { *out << c.fen; }

const DeepCase DeepCases[] = {
    // The fuzzer's positions: each side's pawns one step from promotion, pieces behind them.
    {"PawnsOnSeventhWhite", "8/PPPPPPPP/rnbqkbnr/8/8/8/pppppppp/RNBQKBNR w KQkq - 0 1"},
    {"PawnsOnSeventhBlack", "8/2N5/8/rnbqkbnr/PPPPPPPP/R1BQKBNR/pppppppp/8 b - - 0 1"},
    {"PawnsOnSeventhMirrored", "rnbqkbnr/PPPPPPPP/8/8/8/RNBQKBNR/pppppppp/8 b kq - 0 1"},
    {"ManyPromotions", "8/PPPPPPPk/8/8/8/8/pppppppK/8 w - - 0 1"},
    {"CapturesAndChecks", "1k6/pppp4/QQQQ4/8/8/qqqq4/PPPP4/1K6 w - - 0 1"},
    {"LongCaptureChains", "qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1"},
};

class DeepQuiescence : public ::testing::TestWithParam<std::tuple<DeepCase, int>> {
protected:
    DeepQuiescence() : engine({}, {}, std::get<1>(GetParam())) {}

    void SetUp() override {
        ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner));
        position = std::string("position fen ") + std::get<0>(GetParam()).fen;
        engine.send(position);
        legal = ::legalMoves(engine);
        ASSERT_FALSE(legal.empty());
        // Every process is up before the first clock starts.
        engine.send("isready");
        ASSERT_TRUE(engine.expect("readyok").has_value());
    }

    // Sends a go line and returns the time to its bestmove line, which must name a legal move.
    long long timedGo(const std::string& go) {
        auto start = Clock::now();
        engine.send(go);
        std::vector<std::string> lines = engine.readUntilPrefix("bestmove");
        long long ms = msSince(start);
        expectLegalBestMove(lines);
        return ms;
    }

    void expectLegalBestMove(const std::vector<std::string>& lines) {
        ASSERT_FALSE(lines.empty());
        ASSERT_TRUE(startsWith(lines.back(), "bestmove ")) << lines.back();
        std::string move = lines.back().substr(9);
        move = move.substr(0, move.find(' '));
        EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << move;
    }

    // Starts an infinite analysis and lets it run into its deep quiescence.
    void startInfinite() {
        engine.send("go infinite");
        ASSERT_TRUE(engine.expect("info depth 1").has_value());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    EngineProcess engine;
    std::string position;
    std::vector<std::string> legal;
};

TEST_P(DeepQuiescence, TimedSearchesKeepTheirHardLimit) {
    EXPECT_LE(timedGo("go movetime 2"), 1 + Slack);
    EXPECT_LE(timedGo("go wtime 2000 btime 2000"), hardLimitFor2000() + Slack);
}

TEST_P(DeepQuiescence, InfiniteSearchAnswersIsreadyAndStop) {
    const std::vector<std::string> fenBefore = withPrefix(engine.exchange("d"), "Fen: ");
    startInfinite();
    auto start = Clock::now();
    engine.send("isready");
    ASSERT_TRUE(engine.expect("readyok").has_value());
    EXPECT_LE(msSince(start), Slack);

    start = Clock::now();
    engine.send("stop");
    std::vector<std::string> lines = engine.readUntilPrefix("bestmove");
    EXPECT_LE(msSince(start), Slack);
    expectLegalBestMove(lines);
    // The abort left the position as it was given.
    EXPECT_EQ(withPrefix(engine.exchange("d"), "Fen: "), fenBefore);
}

TEST_P(DeepQuiescence, QuitEndsAnInfiniteSearch) {
    startInfinite();
    auto start = Clock::now();
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), std::optional<int>(0));
    EXPECT_LE(msSince(start), QuitSlack);
}

INSTANTIATE_TEST_SUITE_P(Positions, DeepQuiescence,
                         ::testing::Combine(::testing::ValuesIn(DeepCases), ::testing::Values(1, 3)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "Threads" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
