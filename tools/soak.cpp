// Self-play soak test: plays the engine against itself over pipes, as a match
// manager would, and checks every bestmove with the engine's own legal move list
// and every clock. Not part of the CTest run.
//
//   soak [--engine PATH] [--openings FILE] [--games N] [--concurrency C]
//        [--tc BASE+INC] (seconds, e.g. 1+0.01) [--max-plies P] [--hash MB]
//        [--threads A,B] (Threads of the first and of the second engine; 1,1)
//        [--second-engine PATH] (the second engine's program; the first's by default)
//        [--chess960 1] (both engines get "UCI_Chess960"; openings default to
//        tests/data/chess960-starts.epd)
//
// Each opening is played twice, once with each colour for the first engine
// process. Exit code 0 only when no game had an illegal move, a time loss or a
// crash.

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/castling.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "driver/position_command.h"
#include "platform/cpu.h"
#include "platform/process.h"
#include "tests/support/engine_process.h"
#include "tools/tool_flags.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// The two engines of a game, ended as a match manager ends them: end of input
// and a moment to leave by themselves before the kill.
struct GameEngines {
    EngineProcess first, second;
    GameEngines(const std::string& firstPath, const std::string& secondPath, int firstThreads, int secondThreads)
        : first({}, firstPath, firstThreads), second({}, secondPath, secondThreads) {}
    ~GameEngines() {
        first.closeInput();
        second.closeInput();
        first.waitExit(1000);
        second.waitExit(1000);
    }
};

struct Settings {
    std::string engine = TOLM_BINARY;
    std::string secondEngine;  // empty: the first engine's program
    std::string openings = "tests/data/openings.epd";
    int games = 20;
    int concurrency = 2;
    int64_t baseMs = 1000;
    int64_t incMs = 10;
    int maxPlies = 400;
    int hashMb = 16;
    int threads[2] = {1, 1};  // of the first and the second engine
    bool chess960 = false;
};

enum class Outcome { WhiteWins, BlackWins, Draw, IllegalMove, TimeLoss, Crash };

struct GameResult {
    Outcome outcome;
    int plies;
    int64_t minRemainingMs;
    std::string detail;
};

std::mutex positionLock;  // the engine library keeps one global position

// The legal moves (as text) after the opening and the moves so far, and the
// game state: 0 going on, 1 checkmate, 2 stalemate, 3 draw by rule.
struct Judgement {
    std::vector<std::string> legal;
    int state = 0;
    uint64_t key = 0;
    int side = 0;
};

bool insufficientMaterial() {
    Bitboard heavy = board.bitboards[WhitePawn] | board.bitboards[BlackPawn] | board.bitboards[WhiteRook] |
                     board.bitboards[BlackRook] | board.bitboards[WhiteQueen] | board.bitboards[BlackQueen];
    if (heavy) return false;
    return popCountSoftware(occupancy()) <= 3;
}

Judgement judge(const std::string& fen, const std::vector<std::string>& moves) {
    std::lock_guard<std::mutex> guard(positionLock);
    Judgement j;
    std::string command = "position fen " + fen;
    if (!moves.empty()) {
        command += " moves";
        for (const auto& m : moves) command += " " + m;
    }
    positionCommand(command.c_str());
    Move list[LegalMoveCapacity];
    int n = listLegalMoves(list);
    char text[8];
    for (int i = 0; i < n; ++i) {
        moveToText(list[i], text);
        j.legal.emplace_back(text);
    }
    int us = currentState->side;
    bool inCheck = (currentState->attacks[us ^ 1] & board.bitboards[WhiteKing + us]) != 0;
    if (n == 0) j.state = inCheck ? 1 : 2;
    else if (currentState->fiftyCount >= 100 || insufficientMaterial()) j.state = 3;
    j.key = currentState->key;
    j.side = us;
    return j;
}

GameResult playGame(const Settings& s, const std::string& fen, bool firstEngineWhite) {
    std::optional<GameEngines> pair;
    try {
        pair.emplace(s.engine, s.secondEngine.empty() ? s.engine : s.secondEngine, s.threads[0], s.threads[1]);
    } catch (const std::exception& e) {
        return {Outcome::Crash, 0, 0, e.what()};
    }
    EngineProcess* engines[2] = {firstEngineWhite ? &pair->first : &pair->second,
                                 firstEngineWhite ? &pair->second : &pair->first};
    for (EngineProcess* e : engines) {
        if (!e->send("uci") || !e->expect("uciok", 5000)) return {Outcome::Crash, 0, 0, "no uciok"};
        e->send("setoption name Hash value " + std::to_string(s.hashMb));
        if (s.chess960) e->send("setoption name UCI_Chess960 value true");
        e->send("ucinewgame");
        if (!e->send("isready") || !e->expect("readyok", 5000)) return {Outcome::Crash, 0, 0, "no readyok"};
    }
    std::vector<std::string> moves;
    std::map<uint64_t, int> seen;
    int64_t clock[2] = {s.baseMs, s.baseMs};
    int64_t minRemaining = s.baseMs;
    for (int ply = 0;; ++ply) {
        Judgement j = judge(fen, moves);
        if (j.state == 1) return {j.side == White ? Outcome::BlackWins : Outcome::WhiteWins, ply, minRemaining, "mate"};
        if (j.state == 2 || j.state == 3) return {Outcome::Draw, ply, minRemaining, j.state == 2 ? "stalemate" : "rule"};
        if (++seen[j.key] >= 3) return {Outcome::Draw, ply, minRemaining, "repetition"};
        if (ply >= s.maxPlies) return {Outcome::Draw, ply, minRemaining, "adjudicated"};

        EngineProcess* e = engines[j.side];
        std::string position = "position fen " + fen;
        if (!moves.empty()) {
            position += " moves";
            for (const auto& m : moves) position += " " + m;
        }
        std::string go = "go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) +
                         " winc " + std::to_string(s.incMs) + " binc " + std::to_string(s.incMs);
        int64_t start = nowMs();
        if (!e->send(position) || !e->send(go)) return {Outcome::Crash, ply, minRemaining, "write failed"};
        // Wait well past the clock so that a late answer is seen as a time loss, not a crash.
        const std::optional<std::string> line = e->expect("bestmove", static_cast<int>(clock[j.side] + 5000));
        if (!line) return {Outcome::Crash, ply, minRemaining, "no bestmove"};
        int64_t used = nowMs() - start;
        clock[j.side] -= used;
        minRemaining = std::min(minRemaining, clock[j.side]);
        if (clock[j.side] < 0)
            return {Outcome::TimeLoss, ply, minRemaining, "overran by " + std::to_string(-clock[j.side]) + " ms"};
        clock[j.side] += s.incMs;
        char move[16] = {};
        std::sscanf(line->c_str(), "bestmove %15s", move);
        if (std::find(j.legal.begin(), j.legal.end(), move) == j.legal.end())
            return {Outcome::IllegalMove, ply, minRemaining, std::string("illegal ") + move + " after: " + position};
        moves.emplace_back(move);
    }
}

std::vector<std::string> readOpenings(const std::string& path) {
    std::vector<std::string> fens;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // The first four fields are the position; an EPD has no clocks.
        size_t semi = line.find(';');
        std::string fields = line.substr(0, semi);
        int spaces = 0;
        size_t cut = fields.size();
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == ' ' && ++spaces == 4) { cut = i; break; }
        fields = fields.substr(0, cut);
        if (!fields.empty()) fens.push_back(fields + " 0 1");
    }
    return fens;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    Settings s;
    bool openingsGiven = false;
    std::vector<int> threadOptions = {s.threads[0], s.threads[1]};
    ToolFlags("soak", "Self-play over pipes, every bestmove and clock checked; exit 0 only if all were sound.")
        .engine(s.engine)
        .engine(s.secondEngine, "--second-engine", "the second engine's program (the first's)")
        .value("--openings", "FILE", "the start positions, one EPD a line (tests/data/openings.epd)",
               [&](const char* v) {
                   s.openings = v;
                   openingsGiven = true;
                   return true;
               })
        .number("--games", "N", "games, each opening twice with colours swapped (20)", s.games, 0)
        .number("--concurrency", "C", "games at the same time (2)", s.concurrency, 1)
        .value("--tc", "BASE+INC", "the clock in seconds, e.g. 1+0.01 (1+0.01)",
               [&s](const char* v) {
                   char* end = nullptr;
                   const double base = std::strtod(v, &end);
                   double inc = 0;
                   if (end != v && *end == '+') {
                       const char* incText = end + 1;
                       inc = std::strtod(incText, &end);
                       if (end == incText) return false;
                   }
                   if (end == v || *end != '\0' || !(base > 0) || !(inc >= 0)) return false;
                   s.baseMs = static_cast<int64_t>(base * 1000);
                   s.incMs = static_cast<int64_t>(inc * 1000);
                   return true;
               })
        .number("--max-plies", "P", "a game still going after P plies is a draw (400)", s.maxPlies, 1)
        .number("--hash", "MB", "the Hash option of both engines (16)", s.hashMb, 1)
        .numbers("--threads", "A,B", "the Threads of the first and of the second engine (1,1)", threadOptions, 1)
        .value("--chess960", "0|1", "both engines get UCI_Chess960; openings default to chess960-starts.epd",
               [&s](const char* v) {
                   if (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0) return false;
                   s.chess960 = v[0] == '1';
                   return true;
               })
        .read(argc, argv);
    s.threads[0] = threadOptions[0];
    if (threadOptions.size() > 1) s.threads[1] = threadOptions[1];
    if (s.chess960 && !openingsGiven) s.openings = "tests/data/chess960-starts.epd";
    std::vector<std::string> openings = readOpenings(s.openings);
    if (openings.empty()) {
        std::fprintf(stderr, "no openings in %s\n", s.openings.c_str());
        return 2;
    }

    masterProcessId = ownProcessId();
    hardwarePopCount = detectHardwarePopCount();
    initTables();
    chess960Option = s.chess960;  // the judge reads the games as the engines do

    std::atomic<int> next{0};
    std::mutex resultLock;
    int counts[6] = {};
    int64_t minRemaining = s.baseMs;
    long totalPlies = 0;
    int firstWins = 0, firstLosses = 0;  // by engine, whatever its colour
    auto worker = [&] {
        for (;;) {
            int g = next++;
            if (g >= s.games) return;
            // Spread the games over the whole opening list; each opening twice, colours swapped.
            const std::string& fen = openings[(static_cast<size_t>(g / 2) * 7919) % openings.size()];
            GameResult r = playGame(s, fen, g % 2 == 0);
            std::lock_guard<std::mutex> guard(resultLock);
            counts[static_cast<int>(r.outcome)]++;
            minRemaining = std::min(minRemaining, r.minRemainingMs);
            totalPlies += r.plies;
            const bool firstWhite = g % 2 == 0;
            if (r.outcome == Outcome::WhiteWins) ++(firstWhite ? firstWins : firstLosses);
            if (r.outcome == Outcome::BlackWins) ++(firstWhite ? firstLosses : firstWins);
            static const char* names[] = {"1-0", "0-1", "1/2", "ILLEGAL", "TIME", "CRASH"};
            std::printf("game %d: %s in %d plies (%s)\n", g + 1, names[static_cast<int>(r.outcome)], r.plies,
                        r.detail.c_str());
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < s.concurrency; ++i) threads.emplace_back(worker);
    for (auto& t : threads) t.join();

    std::printf(
        "games %d: white wins %d, black wins %d, draws %d; illegal moves %d, time losses %d, crashes %d; "
        "average plies %.1f, lowest clock left %lld ms\n",
        s.games, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5],
        s.games ? static_cast<double>(totalPlies) / s.games : 0.0, static_cast<long long>(minRemaining));
    const int decided = counts[0] + counts[1] + counts[2];
    std::printf("first engine (Threads %d) against the second (Threads %d): +%d =%d -%d, score %.1f%%\n",
                s.threads[0], s.threads[1], firstWins, counts[2], firstLosses,
                decided ? 100.0 * (firstWins + 0.5 * counts[2]) / decided : 0.0);
    return counts[3] + counts[4] + counts[5] == 0 ? 0 : 1;
}
