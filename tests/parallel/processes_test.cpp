// The engine's processes through the real binary over pipes: the children the
// Threads option asks for, how they are started, that they end however the
// master ends, that a child killed in the middle of a search harms nothing and
// is replaced, where they may run, and that the test mode uses them.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/engine_process.h"
#include "tests/support/info_line.h"
#include "platform/cpu.h"
#include "platform/scheduling.h"
#include "tests/support/process_tree.h"

namespace {

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

int threadsMax() { return std::min(logicalProcessorCount(), 16); }
// Children for a Threads value on this machine (the value is clamped to the allowed processors).
size_t childrenFor(int threads) { return static_cast<size_t>(std::min(threads, threadsMax()) - 1); }

std::vector<int> pidsOf(const std::vector<ProcessInfo>& processes) {
    std::vector<int> pids;
    for (const ProcessInfo& p : processes) pids.push_back(p.pid);
    return pids;
}

#ifdef _WIN32
// The engine's mappings named with this master's id that can be opened now.
std::multiset<std::string> memoryFiles(int pid) {
    std::multiset<std::string> names;
    for (const char* role : {"SHARED", "HASH", "PV_HASH"}) {
        const std::string name = "TOLM_" + std::string(role) + "_" + std::to_string(pid);
        if (HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str())) {
            names.insert(name);
            CloseHandle(mapping);
        }
    }
    return names;
}
const std::string MemoryFileEnding = "";
#else
// The engine's memory files among a process's descriptors, by name.
std::multiset<std::string> memoryFiles(int pid) {
    std::multiset<std::string> names;
    for (const auto& [fd, target] : descriptorsOf(pid))
        if (startsWith(target, "/memfd:")) names.insert(target);
    return names;
}
const std::string MemoryFileEnding = " (deleted)";
#endif

std::vector<std::string> untilBestMove(EngineProcess& engine, int timeoutMs = EngineProcess::DefaultTimeoutMs) {
    std::vector<std::string> lines;
    while (auto line = engine.readLine(timeoutMs)) {
        lines.push_back(*line);
        if (startsWith(*line, "bestmove")) break;
    }
    return lines;
}

std::string bestMoveOf(const std::vector<std::string>& lines) {
    if (lines.empty() || !startsWith(lines.back(), "bestmove ")) return "<none>";
    std::string rest = lines.back().substr(9);
    return rest.substr(0, rest.find(' '));
}

// "isready" is answered (search output may come first). One "isready" only:
// exchange would add a second, whose answer a later exchange would take for its own.
bool answersReady(EngineProcess& engine) {
    engine.send("isready");
    std::vector<std::string> lines = engine.readUntil("readyok");
    return !lines.empty() && lines.back() == "readyok";
}

// The score of the last principal variation line.
std::string lastScore(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        size_t score = line->find(" score ");
        if (line->find(" pv ") == std::string::npos || score == std::string::npos) continue;
        std::string rest = line->substr(score + 7);
        size_t second = rest.find(' ', rest.find(' ') + 1);
        return rest.substr(0, second);
    }
    return "<no pv line>";
}


// Children exactly as launched: the program itself, "child <master> <slot>"
// with slots 1..n, the null device as standard streams, and no descriptor but
// the engine's own memory files.
void expectChildren(EngineProcess& engine, size_t count) {
    std::vector<ProcessInfo> children = awaitChildren(engine.pid(), count);
    ASSERT_EQ(children.size(), count);
    std::set<std::string> slots;
    for (const ProcessInfo& child : children) {
        ASSERT_EQ(child.arguments.size(), 4u);
        EXPECT_EQ(child.arguments[1], "child");
        EXPECT_EQ(child.arguments[2], std::to_string(engine.pid()));
        slots.insert(child.arguments[3]);
#ifdef _WIN32
        // The program's own file; the tables are opened by name (seen in memoryFiles).
        const std::string program = child.arguments[0];
        EXPECT_TRUE(program.size() >= 8 && program.compare(program.size() - 8, 8, "tolm.exe") == 0) << program;
#else
        // Once its set-up is done and it sleeps (it looks among its descriptors meanwhile):
        // the same tables as the master, each once, and nothing else.
        const std::string master = std::to_string(engine.pid());
        auto onlyTables = [&] {
            for (const auto& [fd, target] : descriptorsOf(child.pid))
                if (fd <= 2 ? target != "/dev/null" : !startsWith(target, "/memfd:TOLM_") || target.find(master) == std::string::npos)
                    return false;
            return true;
        };
        for (int wait = 0; wait < 2000 && !waitsOnFutex(child.pid); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(onlyTables()) << child.pid;
        EXPECT_EQ(memoryFiles(child.pid), memoryFiles(engine.pid()));
#endif
    }
    std::set<std::string> expected;
    for (size_t slot = 1; slot <= count; ++slot) expected.insert(std::to_string(slot));
    EXPECT_EQ(slots, expected);
}

TEST(Processes, ThreadsDecidesTheChildren) {
    EngineProcess engine({}, {}, EngineProcess::EngineDefaultThreads);
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    std::vector<std::string> reply = engine.exchange("uci");
    const std::string line = "option name Threads type spin min 1 max " + std::to_string(threadsMax()) +
                             " default " + std::to_string(threadsMax());
    EXPECT_NE(std::find(reply.begin(), reply.end(), line), reply.end());
    expectChildren(engine, childrenFor(16));

    int current = threadsMax();
    for (int threads : {4, 2, 1, 3}) {
        std::vector<int> before = pidsOf(childrenOf(engine.pid()));
        EXPECT_EQ(engine.exchange("setoption name Threads value " + std::to_string(threads)), std::vector<std::string>{});
        expectChildren(engine, childrenFor(threads));
        // A new count (after the clamp to the processors) brings a fresh set and
        // reaps the old one. An id the new set reuses shows its old owner gone.
        if (std::min(threads, threadsMax()) != current) {
            std::vector<int> now = pidsOf(childrenOf(engine.pid())), old;
            for (int pid : before)
                if (std::find(now.begin(), now.end(), pid) == now.end()) old.push_back(pid);
            EXPECT_TRUE(allEnded(old)) << threads;
        }
        current = std::min(threads, threadsMax());
    }
    // Three memory files, once each; nothing older is kept.
    std::multiset<std::string> files = memoryFiles(engine.pid());
    EXPECT_EQ(files.size(), 3u);  // the control area, the two hash tables
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), files.size());
}

#ifndef _WIN32
// A GUI may leave descriptors of its own open in the engine, below and above
// its memory files: the children still get every memory file and none of the
// GUI's, and search with the master.
TEST(Processes, ChildrenGetNoneOfTheGuisDescriptors) {
    const std::string start = "exec 3</dev/null 4</dev/null 9</dev/null; exec " + std::string(TOLM_BINARY);
    EngineProcess engine({"-c", start}, "/bin/sh");
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    engine.send("setoption name Threads value 3");
    ASSERT_TRUE(answersReady(engine));
    expectChildren(engine, childrenFor(3));
    engine.send("position startpos");
    engine.send("go depth 10");
    EXPECT_NE(bestMoveOf(untilBestMove(engine)), "<none>");
}
#endif

TEST(Processes, TogglesIdleAndWhileSearchingLeaveTheExpectedSet) {
    EngineProcess engine;
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    ASSERT_TRUE(answersReady(engine));  // set-up done
    const std::multiset<std::string> files = memoryFiles(engine.pid());
    for (int i = 0; i < 50; ++i) {
        const int threads = 1 + i % 4;
        if (i % 2 == 1) {
            engine.send("position startpos");
            engine.send("go infinite");
        }
        engine.send("setoption name Threads value " + std::to_string(threads));
        if (i % 2 == 1) {  // held until the search has ended
            engine.send("stop");
            ASSERT_NE(bestMoveOf(untilBestMove(engine)), "<none>") << i;
        }
        ASSERT_TRUE(answersReady(engine)) << i;
        ASSERT_EQ(awaitChildren(engine.pid(), childrenFor(threads)).size(), childrenFor(threads)) << i;
    }
    // Alone again, as at the start (the transposition table private once more).
    engine.exchange("setoption name Threads value 1");
    engine.send("setoption name Hash value 2");
    engine.exchange("isready");
    std::multiset<std::string> now = memoryFiles(engine.pid());
    EXPECT_EQ(now.size(), files.size());  // the new table replaced the old one
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), std::optional<int>(0));
}

#ifdef _WIN32
// The children of this master: a process keeps its parent's id when the parent dies.
std::vector<int> helpersOf(int master) { return pidsOf(childrenOf(master)); }

// Whether a mapping named for this master can still be opened.
bool memoryFilesRemain(int master) { return !memoryFiles(master).empty(); }
#else
// Every process of the system started as a child of this master, whoever its
// parent is now (a child whose master has died is adopted by another).
std::vector<int> helpersOf(int master) {
    std::vector<int> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0 || !processAlive(pid)) continue;
        const std::string line = readWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
        if (line.find(std::string("\0child\0", 7) + std::to_string(master) + '\0') != std::string::npos)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Whether any process of the system still holds a memory file named for this master.
bool memoryFilesRemain(int master) {
    const std::string ending = "_" + std::to_string(master) + MemoryFileEnding;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        for (const auto& [fd, target] : descriptorsOf(pid))
            found |= startsWith(target, "/memfd:TOLM_") && target.size() > ending.size() &&
                     target.compare(target.size() - ending.size(), ending.size(), ending) == 0;
    }
    closedir(proc);
    return found;
}
#endif

// Waits up to 10 s until no child of this master runs and no process holds one
// of its memory files. A launch cut short may leave a process between its
// start and its program's first lines for a moment: it still ends by itself.
bool nothingLeftOf(int master) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (helpersOf(master).empty() && !memoryFilesRemain(master)) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Children are launched by the first command that searches or reports on them,
// with the Threads value then in force; the rest, option changes included,
// launch none. The counts expected follow the value after its clamp to this
// machine's processors: on two or three of them a different value asked may be
// the same count, which keeps the children rather than restarting.
TEST(Processes, ChildrenWaitForTheCommandThatNeedsThem) {
    struct Step {
        const char* command;
        bool needsChildren;
    };
    const std::vector<std::vector<Step>> sequences = {
        {{"uci", false}, {"setoption name Threads value 1", false}, {"isready", true}, {"go depth 3", true}},
        {{"uci", false}, {"isready", true}, {"go depth 3", true}},
        {{"setoption name Threads value 3", false},
         {"position startpos moves e2e4", false},
         {"perft 2", false},
         {"eval", false},
         {"d", false},
         {"setoption name Hash value 8", false},
         {"ucinewgame", false},
         {"setoption name Threads value 3", false},  // the current count: nothing to bring back yet
         {"go depth 3", true},
         {"setoption name Threads value 2", false},  // a restart ends the children; the next set waits
         {"counters", true},
         {"setoption name Threads value 4", false},
         {"epd 1", true},
         {"setoption name Threads value 3", false},
         {"bench", true}},
    };
    const std::string threadsOption = "setoption name Threads value ";
    for (size_t s = 0; s < sequences.size(); ++s) {
        EngineProcess engine({}, {}, EngineProcess::EngineDefaultThreads);
        ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
        int processes = threadsMax();  // the default: every processor
        bool launched = false;
        for (const Step& step : sequences[s]) {
            const std::string command = step.command;
            if (startsWith(command, threadsOption)) {
                const int asked = std::min(std::stoi(command.substr(threadsOption.size())), threadsMax());
                if (asked != processes) launched = false;  // a restart
                processes = asked;
            }
            if (startsWith(command, "setoption name Hash")) launched = false;
            launched = launched || step.needsChildren;
            const size_t expected = launched ? static_cast<size_t>(processes - 1) : 0;
            engine.send(command);
            if (startsWith(command, "go")) {
                ASSERT_NE(bestMoveOf(untilBestMove(engine)), "<none>") << command;
            }
            if (expected == 0) {
                // Once "uci" is answered, every command before it has been handled.
                engine.send("uci");
                ASSERT_EQ(engine.readUntil("uciok").back(), "uciok") << command;
                EXPECT_EQ(childrenOf(engine.pid()).size(), 0u) << s << ": " << command;
            } else {
                EXPECT_EQ(awaitChildren(engine.pid(), expected).size(), expected) << s << ": " << command;
            }
        }
    }
}

TEST(Processes, NoProcessOutlivesTheMaster) {
    enum End { Quit, EndOfInput, KillMaster, QuitBeforeLaunch, EndOfInputBeforeLaunch };
    for (End end : {Quit, EndOfInput, KillMaster, QuitBeforeLaunch, EndOfInputBeforeLaunch}) {
        EngineProcess engine({}, {}, 4);
        ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
        const bool launch = end == Quit || end == EndOfInput || end == KillMaster;
        engine.send(launch ? "isready" : "uci");
        ASSERT_EQ(engine.readUntil(launch ? "readyok" : "uciok").back(), launch ? "readyok" : "uciok") << end;
        const size_t count = launch ? childrenFor(4) : 0;
        std::vector<ProcessInfo> children = awaitChildren(engine.pid(), count);
        ASSERT_EQ(children.size(), count) << end;
        if (end == KillMaster) {  // in the middle of a search
            engine.send("go infinite");
            engine.readLine();
        }
        switch (end) {
            case Quit:
            case QuitBeforeLaunch: engine.send("quit"); break;
            case EndOfInput:
            case EndOfInputBeforeLaunch: engine.closeInput(); break;
            case KillMaster: engine.kill(SIGKILL); break;
        }
        const std::optional<int> exit = engine.waitExit();
        ASSERT_TRUE(exit.has_value()) << end;
        if (end != KillMaster) {
            EXPECT_EQ(*exit, 0) << end;
        }
        EXPECT_TRUE(allEnded(pidsOf(children))) << end;
        EXPECT_TRUE(nothingLeftOf(engine.pid())) << end;
    }
}

#ifndef _WIN32
// The master killed while "isready" launches its children: those already
// started end with it, the rest are never started, and no memory file is left.
// Not under wine, whose process creation cut short by the creator's death can
// leave the new process half-made, blocked in wine's own server for ever.
TEST(Processes, KilledDuringTheLaunchLeavesNothing) {
    if (threadsMax() < 2) GTEST_SKIP() << "one processor: the engine never starts a helper";
    EngineProcess engine({}, {}, EngineProcess::EngineDefaultThreads);
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    engine.send("isready");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (childrenOf(engine.pid()).empty() && std::chrono::steady_clock::now() < deadline) {
    }
    const std::vector<int> started = pidsOf(childrenOf(engine.pid()));
    engine.kill(SIGKILL);
    ASSERT_TRUE(engine.waitExit().has_value());
    ASSERT_FALSE(started.empty());
    EXPECT_TRUE(allEnded(started));
    EXPECT_TRUE(nothingLeftOf(engine.pid()));
}
#endif

// The children run the master's own program file even when it has been
// removed (or replaced by another build) since the master started.
TEST(Processes, ChildrenRunTheMastersBuildAfterItsFileIsGone) {
    if (threadsMax() < 2) GTEST_SKIP() << "needs two processors";
    const std::string copy = ::testing::TempDir() + "tolm_launch_" + std::to_string(getpid());
    {
        std::ifstream in(TOLM_BINARY, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    EngineProcess engine({}, copy, 1);
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    ASSERT_TRUE(answersReady(engine));
    std::remove(copy.c_str());
    EXPECT_EQ(engine.exchange("setoption name Threads value 2"), std::vector<std::string>{});  // no "Error N"
    std::vector<ProcessInfo> children = awaitChildren(engine.pid(), 1);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].arguments[1], "child");
    engine.send("go depth 8");
    EXPECT_NE(bestMoveOf(untilBestMove(engine)), "<none>");
    EXPECT_EQ(childrenOf(engine.pid()).size(), 1u);  // it set up and stayed
}

TEST(Processes, TwoEnginesKeepToThemselves) {
    EngineProcess first({}, {}, 2), second({}, {}, 2);
    for (EngineProcess* e : {&first, &second}) ASSERT_EQ(e->readLine(), std::optional<std::string>("Tolm 2.2"));
    for (EngineProcess* e : {&first, &second}) {
        e->exchange("isready");
        for (const ProcessInfo& child : awaitChildren(e->pid(), childrenFor(2)))
            EXPECT_EQ(child.arguments[2], std::to_string(e->pid()));
        const std::string ending = std::to_string(e->pid()) + MemoryFileEnding;
        for (const std::string& file : memoryFiles(e->pid()))
            EXPECT_TRUE(file.size() > ending.size() && file.compare(file.size() - ending.size(), ending.size(), ending) == 0)
                << file;
    }
}

// Killing children in the middle of deep searches, whatever they are doing
// at that moment: the master ends each search with a legal move, answers,
// starts the next search with a full set again, and later option changes and
// "quit" still work.
TEST(Processes, KilledChildrenHarmNothing) {
    if (threadsMax() < 2) GTEST_SKIP() << "one processor: the engine never starts a helper";
    EngineProcess engine({}, {}, 4);
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    const char* position = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
    engine.send(position);
    const std::vector<std::string> legal = legalMoves(engine);
    ASSERT_FALSE(legal.empty());
    // The children killed in a round are replaced when the next search starts;
    // the Threads change after round 1 brings a set of another size.
    const size_t expected[3] = {childrenFor(4), childrenFor(4), childrenFor(3)};
    for (int round = 0; round < 3; ++round) {
        engine.send(position);
        engine.send("go infinite");
        std::vector<ProcessInfo> children = awaitChildren(engine.pid(), expected[round]);
        EXPECT_EQ(children.size(), expected[round]) << round;
        // Let the search reach the depths where children join split points.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (const ProcessInfo& child : children) {
            killProcess(child.pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(answersReady(engine)) << round;
        engine.send("stop");
        std::vector<std::string> lines = untilBestMove(engine);
        const std::string move = bestMoveOf(lines);
        EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << move;
        // Through 1, so that the count changes also where 3 and 4 clamp alike.
        if (round == 1) {
            engine.send("setoption name Threads value 1");
            engine.send("setoption name Threads value 3");
        }
        if (round == 2) engine.send("setoption name Hash value 8");
        engine.exchange("isready");
    }
    expectChildren(engine, childrenFor(3));  // the Hash change relaunched a full set
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), std::optional<int>(0));
}

std::vector<std::string> withPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (startsWith(line, prefix)) found.push_back(line);
    return found;
}

#ifndef _WIN32
// Killed children of the engine that it has not reaped.
size_t unreaped(const std::vector<int>& pids, int master) {
    size_t n = 0;
    for (int pid : pids) {
        int parent = 0;
        n += processState(pid, &parent) == 'Z' && parent == master;
    }
    return n;
}
#endif

// Children killed from outside while the engine is idle: the next search
// starts new ones in their slots, saying so, and the current Threads value
// set again does the same. The dead are reaped and nothing else is kept.
TEST(Processes, EndedChildrenAreReplaced) {
    if (threadsMax() < 2) GTEST_SKIP() << "one processor: the engine never starts a helper";
    EngineProcess engine({}, {}, 4);
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    ASSERT_TRUE(answersReady(engine));
    const size_t count = childrenFor(4);
    expectChildren(engine, count);
    const std::multiset<std::string> files = memoryFiles(engine.pid());
    engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
    const std::vector<std::string> legal = legalMoves(engine);

    enum Way { NextSearch, SameThreadsValue };
    for (Way way : {NextSearch, SameThreadsValue}) {
        const std::vector<int> killed = pidsOf(childrenOf(engine.pid()));
        ASSERT_EQ(killed.size(), count) << way;
        for (int pid : killed) killProcess(pid);
        ASSERT_TRUE(allEnded(killed)) << way;
        std::vector<std::string> lines;
        if (way == NextSearch) {
            engine.send("go depth 12");
            lines = untilBestMove(engine, 60000);
            EXPECT_NE(std::find(legal.begin(), legal.end(), bestMoveOf(lines)), legal.end()) << way;
        } else {
            lines = engine.exchange("setoption name Threads value 4");
        }
        EXPECT_EQ(withPrefix(lines, "info string helper process ").size(), count) << way;
        expectChildren(engine, count);
#ifndef _WIN32
        EXPECT_EQ(unreaped(killed, engine.pid()), 0u) << way;
#endif
        EXPECT_EQ(memoryFiles(engine.pid()), files) << way;
    }
    // With every child running, a search says nothing of them.
    engine.send("go depth 8");
    EXPECT_TRUE(withPrefix(untilBestMove(engine), "info string").empty());
    const std::vector<int> last = pidsOf(childrenOf(engine.pid()));
    engine.send("quit");
    EXPECT_EQ(engine.waitExit(), std::optional<int>(0));
    EXPECT_TRUE(allEnded(last));
}

#ifndef _WIN32
// The test mode searches with every process, as "go" does: while it runs, the
// children look for work instead of sleeping on the master's idle word.
TEST(Processes, TestModeSearchesWithTheChildren) {
    if (threadsMax() < 2) GTEST_SKIP() << "one processor: the engine never starts a helper";
    const std::string directory = ::testing::TempDir() + "tolm_epd_threads_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    {
        std::ofstream file(directory + "/op.epd");
        for (int i = 0; i < 3; ++i) file << "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ -\n";
    }
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    EngineProcess engine({}, {}, 2);  // the engine works in the directory of op.epd
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    ASSERT_TRUE(answersReady(engine));
    const std::vector<ProcessInfo> children = awaitChildren(engine.pid(), 1);
    ASSERT_EQ(children.size(), 1u);
    for (int wait = 0; wait < 2000 && !waitsOnFutex(children[0].pid); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // set up and idle

    engine.send("epd 11");
    int samples = 0, asleep = 0, positions = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (positions < 3 && std::chrono::steady_clock::now() < deadline) {
        if (auto line = engine.readLine(5)) {
            positions += startsWith(*line, "Position ");
            continue;
        }
        ++samples;
        asleep += waitsOnFutex(children[0].pid);
    }
    std::remove((directory + "/op.epd").c_str());
    rmdir(directory.c_str());
    ASSERT_EQ(positions, 3);
    ASSERT_GT(samples, 0);
    EXPECT_LT(2 * asleep, samples) << asleep << " of " << samples << " looks found the child asleep";
}
#endif

// The depth of the first principal-variation line of a search.
int firstPvDepth(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (startsWith(line, "info depth ") && line.find(" pv ") != std::string::npos) return std::atoi(line.c_str() + 11);
    return -1;
}

// A Threads change keeps the hash tables and what they hold; a Hash change
// gives new, empty ones. The root shows it: a stored result of the position is
// reported at its depth before the first iteration.
TEST(Processes, ThreadsKeepsTheTableAndHashClearsIt) {
    EngineProcess engine;
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    const std::string position = "position startpos moves d2d4 d7d5 c2c4 e7e6";
    engine.send(position);
    engine.send("go depth 10");
    ASSERT_NE(bestMoveOf(untilBestMove(engine)), "<none>");

    engine.send("setoption name Threads value 2");
    engine.send(position);
    engine.send("go depth 10");
    EXPECT_EQ(firstPvDepth(untilBestMove(engine)), 10);  // the stored result, before any iteration

    engine.send("setoption name Hash value 8");
    engine.send(position);
    engine.send("go depth 10");
    EXPECT_LT(firstPvDepth(untilBestMove(engine)), 10);  // iterations from the start
}

#ifdef _WIN32
std::vector<int> affinityOf(int pid) {
    std::vector<int> cpus;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return cpus;
    DWORD_PTR mask = 0, system = 0;
    if (GetProcessAffinityMask(process, &mask, &system))
        for (int cpu = 0; cpu < static_cast<int>(8 * sizeof mask); ++cpu)
            if (mask & (DWORD_PTR(1) << cpu)) cpus.push_back(cpu);
    CloseHandle(process);
    return cpus;
}
#else
std::vector<int> affinityOf(int pid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(pid, sizeof set, &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}
#endif

// An engine given a narrower processor set (as taskset or a match manager's
// affinity option do) offers that many processes at most. With one process per
// processor of the set it pins each to a processor of its own; with fewer, the
// set may be shared with another engine that would pin the same way, so
// every process may run anywhere in the set.
TEST(Processes, NarrowedProcessorSetIsKeptAndSharedOut) {
    int allowed[MaxProcessors];
    const int count = allowedProcessors(allowed, MaxProcessors);
    if (count < 3) GTEST_SKIP() << "needs three processors";
    // All but the first, 16 at most: as many as the engine may start.
    const std::vector<int> narrowed(allowed + 1, allowed + std::min(count, 17));
    allowProcessors(narrowed.data(), static_cast<int>(narrowed.size()));
    EngineProcess engine({}, {}, 100);  // clamped to the narrowed set
    allowProcessors(allowed, count);
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    const int expected = std::min<int>(static_cast<int>(narrowed.size()), 16);
    std::vector<std::string> reply = engine.exchange("uci");
    const std::string line = "option name Threads type spin min 1 max " + std::to_string(expected) + " default " +
                             std::to_string(expected);
    EXPECT_NE(std::find(reply.begin(), reply.end(), line), reply.end());

    std::vector<ProcessInfo> children = awaitChildren(engine.pid(), static_cast<size_t>(expected - 1));
    ASSERT_EQ(children.size(), static_cast<size_t>(expected - 1));
    std::vector<int> pids = {engine.pid()};
    for (const ProcessInfo& child : children) pids.push_back(child.pid);
    // A child starts on the master's processor and moves to its own during its set-up.
    auto placement = [&] {
        std::set<int> used;
        for (int pid : pids) {
            std::vector<int> cpus = affinityOf(pid);
            if (cpus.size() != 1 || std::find(narrowed.begin(), narrowed.end(), cpus[0]) == narrowed.end()) return false;
            used.insert(cpus[0]);
        }
        return used.size() == pids.size();  // one processor each
    };
    for (int wait = 0; wait < 1000 && !placement(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(placement());
    EXPECT_EQ(affinityOf(engine.pid()), std::vector<int>{narrowed[0]});

    // Fewer processes than the set holds: none is pinned.
    if (narrowed.size() > 2) {
        engine.exchange("setoption name Threads value 2");
        children = awaitChildren(engine.pid(), 1);
        ASSERT_EQ(children.size(), 1u);
        auto unpinned = [&] { return affinityOf(engine.pid()) == narrowed && affinityOf(children[0].pid) == narrowed; };
        for (int wait = 0; wait < 1000 && !unpinned(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(unpinned());
    }

    // One process again: the master may run anywhere in its set.
    engine.exchange("setoption name Threads value 1");
    EXPECT_EQ(affinityOf(engine.pid()), narrowed);
}

// A node limit counts every process's nodes, and each search's from 0: the
// second, smaller limit would be overrun by far if the children's nodes of
// the first search still counted.
TEST(Processes, NodeLimitCountsEveryProcessOfThisSearch) {
    if (threadsMax() < 2) GTEST_SKIP() << "one processor: the engine never starts a helper";
    EngineProcess engine({}, {}, 4);
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    for (const long long Limit : {1000000LL, 100000LL}) {
        const std::string position = Limit > 100000 ? "startpos" : "startpos moves e2e4 e7e5 g1f3";
        engine.send("position " + position);
        engine.send("go nodes " + std::to_string(Limit));
        const std::vector<std::string> lines = untilBestMove(engine, 60000);
        ASSERT_EQ(bestMoveOf(lines).size(), 4u) << position;
        long long last = 0;
        for (const std::string& line : lines) {
            const size_t at = line.find(" nodes ");
            if (at == std::string::npos) continue;
            const long long nodes = std::stoll(line.substr(at + 7));
            EXPECT_GE(nodes, last) << line;  // the total never goes back
            last = nodes;
        }
        // The master tests the limit every 16,384 of its own nodes; the children add theirs meanwhile.
        EXPECT_GE(last, Limit) << position;
        EXPECT_LT(last, Limit + 8 * 16384) << position;
    }
}

// The counters split a search's nodes by process: the master's own nodes and
// each child's joined nodes add up to the final line's total, apart from the
// last few nodes a child searched before its count was next published (at
// most 16 before it and 16 after it, till the child sees the stop).
TEST(Processes, CountersSplitTheNodesByProcess) {
    for (const int threads : {1, 4}) {
        EngineProcess engine({}, {}, threads);
        ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
        engine.send("position fen r1bq1rk1/pp3ppp/2nbpn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 9");
        engine.send("go depth 13");
        const std::optional<std::string> final = finalInfoLine(untilBestMove(engine, 120000));
        ASSERT_TRUE(final.has_value()) << threads;
        const long long total = infoNumber(*final, "nodes").value_or(-1);
        long long own = -1, joined = 0, searchNs = 0;
        size_t children = 0;
        // A child copies its counters when it sees the master idle: on a busy
        // machine the command may come first and show an older copy (serial).
        for (int tries = 0; tries < 50; ++tries) {
            own = -1, joined = 0, searchNs = 0, children = 0;
            bool current = true;
            for (const std::string& line : engine.exchange("counters", 10000)) {
                // The counter lines name their fields as info lines do.
                const std::string fields = "info " + line;
                if (startsWith(line, "counters master ")) {
                    own = infoNumber(fields, "ownnodes").value_or(-1);
                    searchNs = infoNumber(fields, "searchns").value_or(0);
                } else if (startsWith(line, "counters slot ")) {
                    ++children;
                    joined += infoNumber(fields, "joinednodes").value_or(-1);
                    current = current && infoNumber(fields, "serial") == 1;
                }
            }
            if (current) break;
        }
        EXPECT_EQ(children, childrenFor(threads));
        EXPECT_GT(searchNs, 0) << threads;
        EXPECT_GT(own, 0) << threads;
        EXPECT_GE(own + joined, total) << threads;
        // Whether the children joined at all is not tested: at idle priority on
        // a busy machine they may get no processor time during the search.
        EXPECT_LE(own + joined, total + 32 * static_cast<long long>(children)) << threads;
    }
}

// Several processes find the same mates, with the same distance, as one.
TEST(Processes, MatesAndLegalMovesWithFourProcesses) {
    EngineProcess engine({}, {}, 4);
    ASSERT_EQ(engine.readLine(), std::optional<std::string>("Tolm 2.2"));
    struct Case {
        const char* fen;
        const char* mate;
    } cases[] = {
        {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", "mate 2"},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "mate 3"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "mate 1"},
    };
    for (const Case& c : cases) {
        engine.send(std::string("position fen ") + c.fen);
        engine.send("go depth 14");
        EXPECT_EQ(lastScore(untilBestMove(engine, 60000)), c.mate) << c.fen;
    }
    // Legal bestmoves over many short searches.
    engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
    const std::vector<std::string> legal = legalMoves(engine);
    for (int i = 0; i < 10; ++i) {
        engine.send("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
        engine.send("go movetime " + std::to_string(50 + 20 * i));
        const std::string move = bestMoveOf(untilBestMove(engine));
        EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << move;
    }
}

}  // namespace
