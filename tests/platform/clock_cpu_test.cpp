// The millisecond clocks and the processor's population-count test.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "board/types.h"
#include "platform/clock.h"
#include "platform/cpu.h"

// Checks the platform functions against independent references: the tick clock against a sleep of
// known length, the CPU clock against sleeping and spinning, and the population counts against the
// compiler's builtin. The hardware count runs only where detection reports the instruction.
TEST(Clock, MonotonicMillisecondsThatAdvance) {
    int64_t start = tickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int64_t later = tickCount();
    // One millisecond less than the sleep is allowed, as the tick clock and the sleep need not
    // round alike.
    EXPECT_GE(later - start, 29);
    EXPECT_LT(later - start, 30000);  // milliseconds, not a finer unit

    // Sleeping burns no CPU time; spinning does.
    int64_t cpuStart = processCpuTimeMs();
    EXPECT_LE(processCpuTimeMs() - cpuStart, later - start);
    // Volatile keeps the compiler from dropping the loop's work.
    volatile uint64_t sink = 0;
    while (processCpuTimeMs() - cpuStart < 5) sink = sink + 1;
    EXPECT_GE(processCpuTimeMs() - cpuStart, 5);
}

TEST(Cpu, PopCountTestMatchesTheProcessor) {
    EXPECT_EQ(detectHardwarePopCount(), __builtin_cpu_supports("popcnt") != 0);
    EXPECT_GE(logicalProcessorCount(), 1);
}

TEST(Cpu, BothPopCountsAgree) {
    // The fixed seed repeats the same words on every run.
    std::mt19937_64 random(7);
    const Bitboard fixed[] = {0, 1, ~Bitboard(0), Bitboard(1) << 63, 0x8000000000000001ULL, 0x00FF00FF00FF00FFULL};
    for (Bitboard b : fixed) EXPECT_EQ(popCountSoftware(b), __builtin_popcountll(b)) << b;
    bool hardware = detectHardwarePopCount();
    for (int i = 0; i < 10000; ++i) {
        Bitboard b = random() & random();  // sparse and dense sets alike
        ASSERT_EQ(popCountSoftware(b), __builtin_popcountll(b)) << b;
        if (hardware) {
            ASSERT_EQ(popCountHardware(b), popCountSoftware(b)) << b;
        }
    }
}
