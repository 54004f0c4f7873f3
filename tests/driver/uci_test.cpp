// The engine binary over pipes: the UCI handshake, options and their effects,
// positions and bad input, how it ends, and what it leaves behind.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "driver/version.h"
#include "tests/support/engine_process.h"
#include "platform/cpu.h"

namespace {

// The first line the engine writes.
const std::string Banner = std::string(EngineName) + " " + EngineVersion;

const std::string StartFenLine = "Fen: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string AfterE4FenLine = "Fen: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The "Fen: " line of a "d" reply.
std::string fenLine(EngineProcess& engine) {
    for (const std::string& line : engine.exchange("d"))
        if (startsWith(line, "Fen: ")) return line;
    return "<no Fen line>";
}

std::string threadsLine(int max, int current) {
    return "option name Threads type spin min 1 max " + std::to_string(max) + " default " + std::to_string(current);
}

int threadsMax() { return std::min(logicalProcessorCount(), 16); }

#ifndef _WIN32
// Targets of the descriptors of a process (its memory files among them).
std::vector<std::string> descriptorTargets(pid_t pid) {
    std::vector<std::string> targets;
    std::string directory = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(directory.c_str());
    if (d == nullptr) return targets;
    while (dirent* entry = readdir(d)) {
        char target[512];
        ssize_t n = readlink((directory + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (n > 0) targets.emplace_back(target, static_cast<size_t>(n));
    }
    closedir(d);
    return targets;
}

// Engine objects left in /dev/shm by anyone.
std::vector<std::string> leftInDevShm() {
    std::vector<std::string> left;
    if (DIR* d = opendir("/dev/shm")) {
        while (dirent* entry = readdir(d))
            if (std::string(entry->d_name).find("TOLM") != std::string::npos) left.emplace_back(entry->d_name);
        closedir(d);
    }
    return left;
}
#endif

class Uci : public ::testing::Test {
protected:
    EngineProcess engine;

    // Nothing comes before the banner.
    void SetUp() override { ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner)); }
};

TEST_F(Uci, HandshakeLineByLine) {
    engine.send("uci");
    const std::vector<std::string> expected = {
        "id name " + Banner,
        "id author QuietHarbour",
        "option name Hash type spin min 1 max 65536 default 16",
        "option name Ponder type check default false",
        "option name MultiPV type spin min 1 max 64 default 1",
        "option name Clear Hash type button",
        threadsLine(threadsMax(), 1),  // the test engine runs one process
        "option name PV Hash type check default true",
        "option name Aspiration window type check default true",
        "option name Large memory pages type check default true",
        "option name UCI_Chess960 type check default false",
        "option name SyzygyPath type string default <empty>",
        "option name SyzygyProbeDepth type spin min 1 max 100 default 1",
        "option name Syzygy50MoveRule type check default true",
        "option name SyzygyProbeLimit type spin min 0 max 7 default 7",
        "uciok",
    };
    // Each line must arrive while the pipe stays open: nothing waits in a buffer.
    for (const std::string& line : expected) EXPECT_EQ(engine.readLine(), std::optional<std::string>(line));
    EXPECT_EQ(engine.exchange("isready"), std::vector<std::string>{});
}

TEST_F(Uci, UnknownAndNearMissCommandsAreIgnoredSilently) {
    for (const char* line : {"foo", "", "uci now", "ucinewgamex", "quit later",
                             "setoption name Foo value 3", "setoption", "stopp", "d1"})
        EXPECT_EQ(engine.exchange(line), std::vector<std::string>{}) << line;
    EXPECT_EQ(fenLine(engine), StartFenLine);
}

TEST_F(Uci, QuitEndsWithExitCodeZero) {
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), std::optional<int>(0));
}

TEST_F(Uci, EndOfInputRunsALastLineWithoutALineFeedThenEnds) {
    engine.sendRaw("isready\nisready");
    engine.closeInput();
    EXPECT_EQ(engine.readLine(), std::optional<std::string>("readyok"));
    EXPECT_EQ(engine.readLine(), std::optional<std::string>("readyok"));  // the one without a line feed
    EXPECT_EQ(engine.readLine(), std::nullopt);
    EXPECT_EQ(engine.waitExit(), std::optional<int>(0));
}

TEST_F(Uci, ClosedOutputEndsTheEngineQuietly) {
    engine.closeOutput();
    for (int i = 0; i < 50; ++i) engine.send("uci");  // every reply line hits a closed pipe
    EXPECT_EQ(engine.waitExit(), std::optional<int>(0));  // not 128 + SIGPIPE
}

// Which option lines reset the position (a restart or a new game) and which leave it.
TEST(UciOptions, RestartsAndResetsAsTheOptionSays) {
    struct Case {
        const char* line;
        bool resets;
    } cases[] = {
        {"setoption name Hash value 16", false},  // the current size
        {"setoption name Hash value 17", false},  // rounds down to the current size
        {"setoption name Hash value 32", true},
        {"setoption name hash value 64", true},  // names are not case sensitive
        {"setoption name Hash value 0", true},   // 1 MB
        {"setoption name Hash", true},           // no value reads as 0
        {"setoption name Clear Hash", true},
        {"setoption name clear hash", true},
        {"setoption name Large memory pages value true", false},
        {"setoption name Large memory pages value True", false},
        {"setoption name large memory pages value FALSE", true},
        {"setoption name PV Hash value false", false},
        {"setoption name Ponder value true", false},
        {"setoption name MultiPV value 3", false},
        {"setoption name Aspiration window value false", false},
        {"setoption name CPUTime value true", false},
        {"setoption name Threads value 0", false},  // clamped to 1, the count in force
        {"setoption name Threads value 2", true},
    };
    for (const Case& c : cases) {
        EngineProcess engine;
        ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner));
        engine.send("position startpos moves e2e4");
        EXPECT_EQ(engine.exchange(c.line), std::vector<std::string>{}) << c.line;
        EXPECT_EQ(fenLine(engine), c.resets ? StartFenLine : AfterE4FenLine) << c.line;
    }
}

TEST_F(Uci, ThreadsValueIsClampedAndAdvertised) {
    struct Case {
        const char* line;
        int current;
    } cases[] = {
        {"setoption name Threads value 3", std::min(3, threadsMax())},
        {"setoption name THREADS value 20", threadsMax()},
        {"setoption name Threads value -5", 1},
        {"setoption name threads value 2", std::min(2, threadsMax())},
    };
    for (const Case& c : cases) {
        engine.send(c.line);
        std::vector<std::string> reply = engine.exchange("uci");
        EXPECT_NE(std::find(reply.begin(), reply.end(), threadsLine(threadsMax(), c.current)), reply.end()) << c.line;
    }
    // The count in force again: nothing happens, the position stays.
    engine.send("position startpos moves e2e4");
    engine.send("setoption name Threads value 2");
    EXPECT_EQ(fenLine(engine), AfterE4FenLine);
}

TEST_F(Uci, UciAndNewGameSetTheStartPosition) {
    for (const char* line : {"uci", "ucinewgame"}) {
        engine.send("position startpos moves e2e4");
        ASSERT_EQ(fenLine(engine), AfterE4FenLine);
        engine.exchange(line);
        EXPECT_EQ(fenLine(engine), StartFenLine) << line;
    }
}

TEST_F(Uci, PositionCommandAndTheBoardDisplay) {
    engine.send("position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 7 30");
    std::vector<std::string> shown = engine.exchange("d");
    ASSERT_GE(shown.size(), 19u);
    EXPECT_EQ(shown[1], " | r |   |   |   | k |   |   | r | 8");  // rank 8 first
    EXPECT_EQ(shown[15], " | R |   |   |   | K |   |   | R | 1");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Fen: r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"), shown.end());
    EXPECT_TRUE(startsWith(shown.back(), "Key: ") && shown.back().size() == 5 + 16) << shown.back();

    // "position" followed directly by other letters is still a position command,
    // and so is "go" a search command: they match by their leading letters.
    engine.send("positionx startpos moves e2e4");
    EXPECT_EQ(fenLine(engine), AfterE4FenLine);
    engine.send("goodbye depth 2");
    std::vector<std::string> lines = engine.readUntilPrefix("bestmove ");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(startsWith(lines.back(), "bestmove ")) << lines.back();
}

TEST_F(Uci, BadInputIsRefusedWithOneInfoLine) {
    engine.send("position startpos moves e2e4");
    struct Case {
        const char* line;
        const char* named;  // a word the explanation must contain
    } cases[] = {
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "king"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e5", "e2e5"},
        {"position fen 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "check"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> said = engine.exchange(c.line);
        ASSERT_EQ(said.size(), 1u) << c.line;
        EXPECT_TRUE(startsWith(said[0], "info string ")) << said[0];
        EXPECT_NE(said[0].find(c.named), std::string::npos) << said[0];
    }
    // The refused FENs left the position; the refused move stopped the replay at the start position.
    EXPECT_EQ(fenLine(engine), StartFenLine);
    engine.send("position startpos moves e2e4");
    engine.exchange("position fen 8/8/8/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(fenLine(engine), AfterE4FenLine);
}

TEST_F(Uci, OverlongLinesAreConsumedWhole) {
    // Longer than the command buffer: the tail must not come back as a command of its own.
    engine.send("position fen " + std::string(70000, 'x') + " isready");
    engine.send("position startpos moves" + std::string(70000, ' ') + "e2e4");
    // 80,000 characters; the buffer keeps 65,535 of them: 13,102 whole moves (the
    // knights stand on f3 and f6) and the cut start of the next one.
    std::string moves;
    for (int i = 0; i < 4000; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
    engine.send("position startpos moves" + moves);
    std::vector<std::string> said = engine.exchange("d");
    auto isInfo = [](const std::string& l) { return startsWith(l, "info string "); };
    auto infoLines = std::count_if(said.begin(), said.end(), isInfo);
    EXPECT_EQ(infoLines, 2);  // the refused FEN and the cut move
    auto fen = std::find_if(said.begin(), said.end(), [](const std::string& l) { return startsWith(l, "Fen: "); });
    ASSERT_NE(fen, said.end());
    EXPECT_TRUE(startsWith(*fen, "Fen: rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -")) << *fen;
}

#ifdef _WIN32
bool mappingExists(const std::string& name) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    if (mapping != nullptr) CloseHandle(mapping);
    return mapping != nullptr;
}

std::string mappingName(const char* role, int pid) { return "TOLM_" + std::string(role) + "_" + std::to_string(pid); }

// Alone, the engine keeps both hash tables out of shared memory; once helpers
// are to run, each is remade as a named mapping they can open.
TEST(UciSharedMemory, HashTablesSharedOnlyWithHelpers) {
    if (threadsMax() < 2) GTEST_SKIP() << "one processor: the engine never starts a helper";
    EngineProcess engine;
    ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner));
    ASSERT_EQ(engine.exchange("setoption name Threads value 1"), std::vector<std::string>{});
    EXPECT_FALSE(mappingExists(mappingName("HASH", engine.pid())));
    EXPECT_FALSE(mappingExists(mappingName("PV_HASH", engine.pid())));
    ASSERT_EQ(engine.exchange("setoption name Threads value 2"), std::vector<std::string>{});
    EXPECT_TRUE(mappingExists(mappingName("HASH", engine.pid())));
    EXPECT_TRUE(mappingExists(mappingName("PV_HASH", engine.pid())));
    engine.send("go depth 6");
    EXPECT_TRUE(engine.expect("bestmove").has_value());
}

// The engine's tables are file mappings named with its process id, which
// another process can open while the engine runs; however it ends, the system
// frees them with its last handle.
TEST(UciSharedMemory, NamedByProcessIdAndGoneHoweverTheEngineEnds) {
    enum End { Quit, EndOfInput, Terminate };
    for (End end : {Quit, EndOfInput, Terminate}) {
        EngineProcess engine;
        ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner));
        // With a helper both hash tables are shared too (alone they are private memory).
        ASSERT_EQ(engine.exchange("setoption name Threads value 2"), std::vector<std::string>{});  // set-up done
        std::vector<const char*> roles = {"SHARED"};
        if (threadsMax() >= 2) roles.insert(roles.end(), {"HASH", "PV_HASH"});
        for (const char* role : roles) EXPECT_TRUE(mappingExists(mappingName(role, engine.pid()))) << role;
        switch (end) {
            case Quit: engine.send("quit"); break;
            case EndOfInput: engine.closeInput(); break;
            case Terminate: engine.kill(); break;
        }
        EXPECT_TRUE(engine.waitExit().has_value()) << end;
        // The job ends the children as the master's handle to it closes; their
        // handles, the last ones, go a moment later.
        auto anyLeft = [&] {
            for (const char* role : {"PV_HASH", "SHARED", "HASH"})
                if (mappingExists(mappingName(role, engine.pid()))) return true;
            return false;
        };
        for (int wait = 0; wait < 500 && anyLeft(); ++wait) Sleep(10);
        EXPECT_FALSE(anyLeft()) << end;
    }
}
#else
// Alone, the engine keeps both hash tables out of shared memory; once helpers
// are to run, each is remade as a memory file they can open.
TEST(UciSharedMemory, HashTablesSharedOnlyWithHelpers) {
    if (threadsMax() < 2) GTEST_SKIP() << "one processor: the engine never starts a helper";
    EngineProcess engine;
    ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner));
    auto shared = [&](const char* role) {
        const std::string name = "/memfd:TOLM_" + std::string(role) + "_" + std::to_string(engine.pid()) + " (deleted)";
        std::vector<std::string> targets = descriptorTargets(engine.pid());
        return std::find(targets.begin(), targets.end(), name) != targets.end();
    };
    ASSERT_EQ(engine.exchange("setoption name Threads value 1"), std::vector<std::string>{});
    EXPECT_FALSE(shared("HASH"));
    EXPECT_FALSE(shared("PV_HASH"));
    ASSERT_EQ(engine.exchange("setoption name Threads value 2"), std::vector<std::string>{});
    EXPECT_TRUE(shared("HASH"));
    EXPECT_TRUE(shared("PV_HASH"));
    engine.send("go depth 6");
    EXPECT_TRUE(engine.expect("bestmove").has_value());
}

// The engine's tables are memory files named with its process id, private to
// it and its children, and nothing is left anywhere however it ends.
TEST(UciSharedMemory, NamedByProcessIdAndGoneHoweverTheEngineEnds) {
    enum End { Quit, EndOfInput, Terminate, Kill };
    for (End end : {Quit, EndOfInput, Terminate, Kill}) {
        EngineProcess engine;
        ASSERT_EQ(engine.readLine(), std::optional<std::string>(Banner));
        // With a helper both hash tables are shared too (alone they are private memory).
        ASSERT_EQ(engine.exchange("setoption name Threads value 2"), std::vector<std::string>{});  // set-up done
        std::vector<std::string> targets = descriptorTargets(engine.pid());
        std::vector<const char*> roles = {"SHARED"};
        if (threadsMax() >= 2) roles.insert(roles.end(), {"HASH", "PV_HASH"});
        for (const char* role : roles) {
            std::string name = "/memfd:TOLM_" + std::string(role) + "_" + std::to_string(engine.pid()) + " (deleted)";
            EXPECT_NE(std::find(targets.begin(), targets.end(), name), targets.end()) << name;
        }
        EXPECT_EQ(leftInDevShm(), std::vector<std::string>{});
        switch (end) {
            case Quit: engine.send("quit"); break;
            case EndOfInput: engine.closeInput(); break;
            case Terminate: engine.kill(SIGTERM); break;
            case Kill: engine.kill(SIGKILL); break;
        }
        EXPECT_TRUE(engine.waitExit().has_value()) << end;
        EXPECT_EQ(leftInDevShm(), std::vector<std::string>{}) << end;
    }
}

#endif

}  // namespace
