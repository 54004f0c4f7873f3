// Named shared memory: found again by name, shared, inherited across exec,
// never reused by name, gone once released.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process.h"
#include "platform/shared_memory.h"

namespace {

// Takes named shared memory through its whole life: creation, a second view opened by name,
// sharing with a forked child, and release, after which the name can be created anew. Each name
// carries a role and the process id, so that neither the tests nor two runs at the same time
// collide. Outside Windows, the descriptors inherited by a shell command show whether the object
// outlives exec. The closing test compares the process id and program path with what the system
// reports.
std::string uniqueName(const char* role) { return std::string("TOLM_TEST_") + role + "_" + std::to_string(ownProcessId()); }

#ifndef _WIN32

// What a process started by this one (through the shell) sees among its descriptors.
std::string inheritedDescriptors() {
    std::string seen;
    // /proc/self is the ls process itself, so the listing holds only descriptors that stayed open
    // across exec; one marked close-on-exec would be absent.
    FILE* listing = popen("ls -l /proc/self/fd/ 2>/dev/null", "r");
    if (listing == nullptr) return seen;
    char line[512];
    while (std::fgets(line, sizeof line, listing)) seen += line;
    pclose(listing);
    return seen;
}
#endif

}  // namespace

TEST(SharedMemory, CreatedZeroedAndFoundAgainByName) {
    std::string name = uniqueName("OPEN");
    // 12305 bytes: with 4096-byte pages the last byte lies 17 bytes into a fourth page, so a size
    // rounded down would lose it.
    const size_t bytes = 3 * 4096 + 17;
    auto* created = static_cast<unsigned char*>(createSharedMemory(name.c_str(), bytes));
    ASSERT_NE(created, nullptr);
    for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(created[i], 0) << i;
    created[0] = 0x5A;
    created[bytes - 1] = 0xA5;

    auto* opened = static_cast<unsigned char*>(openSharedMemory(name.c_str(), bytes));
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, created);  // a second view of the same memory
    EXPECT_EQ(opened[0], 0x5A);
    EXPECT_EQ(opened[bytes - 1], 0xA5);
    opened[1] = 7;
    EXPECT_EQ(created[1], 7);

    // Larger than the object, or a name that exists nowhere: no mapping.
    EXPECT_EQ(openSharedMemory(name.c_str(), bytes + 4096 * 4), nullptr);
    EXPECT_EQ(openSharedMemory((name + "_MISSING").c_str(), 16), nullptr);
    // The name is taken: it is never silently reused.
    EXPECT_EQ(createSharedMemory(name.c_str(), bytes), nullptr);

    releaseSharedMemory(opened, bytes);
    releaseSharedMemory(created, bytes);
    EXPECT_EQ(openSharedMemory(name.c_str(), bytes), nullptr);
    // The same call failed while the views were held; it succeeds now that both are released.
    void* again = createSharedMemory(name.c_str(), bytes);
    ASSERT_NE(again, nullptr);
    releaseSharedMemory(again, bytes);
}

#ifndef _WIN32  // children on Windows open the mapping by name: the engine tests show it
TEST(SharedMemory, SharedWithAForkedProcessThatFindsItByName) {
    std::string name = uniqueName("FORK");
    // Volatile makes the parent read memory[1] anew after the child has written it.
    auto* memory = static_cast<volatile int*>(createSharedMemory(name.c_str(), 4096));
    ASSERT_NE(memory, nullptr);
    memory[0] = 1234;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* seen = static_cast<volatile int*>(openSharedMemory(name.c_str(), 4096));
        // The exit status carries the child's verdict. _exit skips the exit handlers and stream
        // buffers copied from the parent by fork.
        if (seen == nullptr || seen[0] != 1234) _exit(1);
        seen[1] = 5678;
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so this is asserted first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(memory[1], 5678);
    releaseSharedMemory(const_cast<int*>(memory), 4096);
}

TEST(SharedMemory, DescriptorSurvivesExecAndEndsWithRelease) {
    std::string name = uniqueName("EXEC");
    void* memory = createSharedMemory(name.c_str(), 4096);
    ASSERT_NE(memory, nullptr);
    // /proc shows a memfd's link target in this form, as it has no directory entry.
    std::string link = "/memfd:" + name + " (deleted)";
    EXPECT_NE(inheritedDescriptors().find(link), std::string::npos);
    releaseSharedMemory(memory, 4096);
    EXPECT_EQ(inheritedDescriptors().find(link), std::string::npos);
}

#endif

TEST(SharedMemory, HugePageRequestGivesUsableMemoryEitherWay) {
    std::string name = uniqueName("HUGE");
    bool gotHugePages = true;
    const size_t bytes = 1 << 20;
    auto* memory = static_cast<unsigned char*>(createSharedMemory(name.c_str(), bytes, true, &gotHugePages));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory[bytes - 1], 0);
    memory[bytes - 1] = 1;
    auto* opened = static_cast<unsigned char*>(openSharedMemory(name.c_str(), bytes));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened[bytes - 1], 1);
    releaseSharedMemory(opened, bytes);
    releaseSharedMemory(memory, bytes);
}

#ifndef _WIN32
namespace {

// The kilobytes of the mapping at address that are mapped as whole huge pages.
long hugeMappedKilobytes(const void* address) {
    FILE* maps = std::fopen("/proc/self/smaps", "r");
    if (maps == nullptr) return -1;
    char line[512];
    bool inside = false;
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start, end;
        if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
            inside = reinterpret_cast<uintptr_t>(address) == start;
            continue;
        }
        if (inside && std::sscanf(line, "ShmemPmdMapped: %ld kB", &kilobytes) == 1) break;
    }
    std::fclose(maps);
    return kilobytes;
}

}  // namespace

// A table, with or without huge pages asked: every view starts on a huge-page
// boundary, holds zeros only (making the huge pages writes no byte), shares
// every write with the others, and where the kernel made huge pages of it, maps
// them whole in every view (the pages beyond the last whole one stay small).
TEST(SharedMemory, LargeTableIsZeroSharedAndAlignedInEveryView) {
    constexpr size_t Huge = size_t(2) << 20;
    const size_t bytes = 2 * Huge + 3 * 4096;
    for (bool hugeAsked : {true, false}) {
        SCOPED_TRACE(hugeAsked ? "huge pages asked" : "normal pages asked");
        const std::string name = uniqueName(hugeAsked ? "THP_HASH" : "THP_PV");
        auto* created = static_cast<unsigned char*>(createSharedMemory(name.c_str(), bytes, hugeAsked));
        ASSERT_NE(created, nullptr);
        auto* opened = static_cast<unsigned char*>(openSharedMemory(name.c_str(), bytes));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(created) % Huge, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(opened) % Huge, 0u);
        size_t nonZero = 0;
        for (size_t i = 0; i < bytes; ++i) nonZero += created[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        for (size_t offset : {size_t(0), Huge - 1, Huge, 2 * Huge, bytes - 1}) {
            created[offset] = 0x5A;
            EXPECT_EQ(opened[offset], 0x5A) << offset;
            opened[offset] = 0xA5;
            EXPECT_EQ(created[offset], 0xA5) << offset;
        }
        const long createdKilobytes = hugeMappedKilobytes(created);
        if (createdKilobytes > 0) {
            EXPECT_EQ(createdKilobytes, 2 * 2048);
            EXPECT_EQ(hugeMappedKilobytes(opened), 2 * 2048);
        }
        releaseSharedMemory(opened, bytes);
        releaseSharedMemory(created, bytes);
    }
}
#endif

#ifdef _WIN32
TEST(Process, IdentityOfTheRunningProgram) {
    EXPECT_EQ(ownProcessId(), static_cast<int>(GetCurrentProcessId()));
    std::string path = programPath();
    EXPECT_NE(path.find("tolm_platform_tests.exe"), std::string::npos) << path;
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
}
#else
TEST(Process, IdentityOfTheRunningProgram) {
    EXPECT_EQ(ownProcessId(), getpid());
    char expected[4096];
    ssize_t length = readlink("/proc/self/exe", expected, sizeof expected - 1);
    ASSERT_GT(length, 0);
    expected[length] = '\0';
    EXPECT_STREQ(programPath(), expected);
}
#endif
