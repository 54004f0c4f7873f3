// Committing pages: every page present afterwards, no byte changed; the
// memory estimate refuses what no machine holds.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <vector>

#include "platform/memory_commit.h"
#include "platform/private_memory.h"

#ifndef _WIN32
TEST(MemoryCommit, PagesPresentAndContentsKept) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = 64 * page;
    void* raw = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(raw, MAP_FAILED);
    auto* memory = static_cast<unsigned char*>(raw);
    memory[3 * page] = 0x5A;  // one page written before, the others never touched
    memory[5 * page + 7] = 0xA5;
    ASSERT_TRUE(commitPages(memory, bytes));
    std::vector<unsigned char> resident(64);
    ASSERT_EQ(mincore(memory, bytes, resident.data()), 0);
    for (size_t i = 0; i < resident.size(); ++i) EXPECT_TRUE(resident[i] & 1) << "page " << i;
    EXPECT_EQ(memory[3 * page], 0x5A);
    EXPECT_EQ(memory[5 * page + 7], 0xA5);
    EXPECT_EQ(memory[0], 0);
    munmap(memory, bytes);
}
#endif

TEST(MemoryCommit, EstimateRefusesWhatNoMachineHolds) {
    EXPECT_TRUE(memoryAvailable(4096));
    EXPECT_FALSE(memoryAvailable(size_t(1) << 62));
}
