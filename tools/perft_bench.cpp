// Perft and evaluation speed: leaves per second over the perft suite or the
// Chess960 one (counts checked against the published ones) and evaluations
// per second over the opening positions, each the median of several runs.
//
//   perft_bench [--budget LEAVES] [--runs N] [--chess960] [DATA_DIR]
//
// --budget: deepest depth per position whose count stays within LEAVES (default 20,000,000).
// --chess960: perft over chess960-perft.epd with "UCI_Chess960" on, and no evaluation run.
// DATA_DIR: the folder with perft.epd and openings.epd (default: tests/data of this source tree).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/move_picker.h"
#include "board/position.h"
#include "board/tables.h"
#include "driver/perft.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "eval/evaluate.h"
#include "platform/cpu.h"
#include "tests/support/epd_files.h"
#include "tools/tool_flags.h"

namespace {

// Uses the steady clock, so a change of the system time during a run cannot distort or reverse an
// interval.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Sorts its own copy, so the caller's order stays as it was. With an even count it takes the upper
// of the two middle values: of 4 values, index 2, the third smallest. The list must not be empty,
// as the index would then be out of range.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One pass over the suite; returns leaves per second, counts mismatches.
double perftPass(const std::vector<PerftCase>& suite, uint64_t budget, uint64_t& leaves, int& mismatches) {
    // Starts again at zero in each pass, while mismatches is only added to and so accumulates over
    // the runs: one wrong count in 3 runs is reported as 3.
    leaves = 0;
    double elapsed = 0;
    for (const PerftCase& c : suite) {
        // Sets up the global position that perft then searches, so it must come before the call; a
        // line that cannot be read counts as a mismatch.
        if (!readFen(c.fen.c_str())) {
            ++mismatches;
            continue;
        }
        // counts[i] belongs to depth i + 1. With counts 20, 400, 8902, 197281, 4865609, 119060324
        // and a budget of 20000000, the loop stops at index 5 and so leaves depth 5.
        size_t depth = 0;
        while (depth < c.counts.size() && c.counts[depth] <= budget) ++depth;
        // Even depth 1 is over the budget, or the case has no counts: it is left out without being
        // a mismatch.
        if (depth == 0) continue;
        // The clock runs only around perft, which keeps reading the FEN and printing out of the
        // rate.
        const auto start = std::chrono::steady_clock::now();
        const uint64_t count = perft(static_cast<int>(depth));
        elapsed += seconds(start);
        leaves += count;
        if (count != c.counts[depth - 1]) {
            ++mismatches;
            std::printf("MISMATCH %s depth %zu: %llu, expected %llu\n", c.fen.c_str(), depth,
                        static_cast<unsigned long long>(count), static_cast<unsigned long long>(c.counts[depth - 1]));
        }
    }
    return elapsed > 0 ? static_cast<double>(leaves) / elapsed : 0;
}

// Evaluations per second of one build; every call recomputes (the key check is defeated).
template <bool Hardware>
double evaluationPass(const std::vector<std::string>& fens, int repeats) {
    uint64_t evaluations = 0;
    double elapsed = 0;
    for (const std::string& fen : fens) {
        if (!readFen(fen.c_str())) continue;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i) {
            // The complement differs from the key in every bit, so the two cannot match whatever
            // the key is. It is set before each call, not once per position, so that a key stored
            // by the previous evaluation does not count.
            currentState->evalKey = ~currentState->key;
            evaluateWith<Hardware>();
        }
        elapsed += seconds(start);
        evaluations += static_cast<uint64_t>(repeats);
    }
    return elapsed > 0 ? static_cast<double>(evaluations) / elapsed : 0;
}

std::string defaultDataDir() {
    std::string source = __FILE__;  // .../tools/perft_bench.cpp
    size_t slash = source.rfind('/');
    // Drops the file name and then its folder: /src/tools/perft_bench.cpp becomes /src, giving
    // /src/tests/data. With only one folder in the path, as in tools/perft_bench.cpp, no second
    // slash is found and the result is ./tests/data.
    slash = slash == std::string::npos ? std::string::npos : source.rfind('/', slash - 1);
    return (slash == std::string::npos ? std::string(".") : source.substr(0, slash)) + "/tests/data";
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t budget = 20000000;
    int runs = 3;
    std::string dataDir = defaultDataDir();
    ToolFlags("perft_bench", "Perft leaves per second over the perft suite and evaluations per second.")
        .value("--budget", "LEAVES", "the deepest depth per position whose count stays within LEAVES (20000000)",
               [&budget](const char* v) {
                   long long n = 0;
                   // Negative values are refused before the cast, which would turn -1 into the
                   // largest 64-bit number and lift the limit.
                   if (!ToolFlags::wholeNumber(v, n) || n < 0) return false;
                   budget = static_cast<uint64_t>(n);
                   return true;
               })
        .number("--runs", "N", "runs, of which the median is given (3)", runs, 1)
        .toggle("--chess960", "the Chess960 suite with UCI_Chess960 on, and no evaluation run", chess960Option)
        .operand("DATA_DIR", "the folder with the .epd files (tests/data of this source tree)", dataDir)
        .read(argc, argv);

    hardwarePopCount = detectHardwarePopCount();
    initTables();
    clearOrderingTables();
    clearGainTable();

    const std::string suiteFile = chess960Option ? "chess960-perft.epd" : "perft.epd";
    const std::vector<PerftCase> suite = readPerftCases(dataDir + "/" + suiteFile);
    const std::vector<std::string> openings =
        chess960Option ? std::vector<std::string>() : readEpdFens(dataDir + "/openings.epd");
    // With --chess960 the openings are left empty on purpose, so only the suite is required then.
    if (suite.empty() || (!chess960Option && openings.empty())) {
        std::fprintf(stderr, "%s or openings.epd not found in %s\n", suiteFile.c_str(), dataDir.c_str());
        return 2;
    }

    int mismatches = 0;
    uint64_t leaves = 0;
    std::vector<double> perftSpeeds, hardwareSpeeds, softwareSpeeds;
    for (int run = 0; run < runs; ++run) {
        perftSpeeds.push_back(perftPass(suite, budget, leaves, mismatches));
        if (chess960Option) continue;
        // Runs only where the processor has the instruction; otherwise hardwareSpeeds stays empty,
        // and the same condition below keeps it from median.
        if (hardwarePopCount) hardwareSpeeds.push_back(evaluationPass<true>(openings, 200));
        softwareSpeeds.push_back(evaluationPass<false>(openings, 200));
    }

    std::printf("perft: %zu positions, %llu leaves per run, %.0f leaves/s (median of %d)\n", suite.size(),
                static_cast<unsigned long long>(leaves), median(perftSpeeds), runs);
    if (hardwarePopCount && !chess960Option)
        std::printf("evaluation, processor bit count: %.0f evaluations/s over %zu positions\n",
                    median(hardwareSpeeds), openings.size());
    if (!chess960Option)
        std::printf("evaluation, software bit count: %.0f evaluations/s over %zu positions\n",
                    median(softwareSpeeds), openings.size());
    if (mismatches) std::printf("%d perft counts differ from the published ones\n", mismatches);
    return mismatches ? 1 : 0;
}
