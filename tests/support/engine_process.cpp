// The system-neutral part of the engine-process harness: reading lines up to
// a marker and the command-and-"isready" exchange.
#include "tests/support/engine_process.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Rounds towards zero, so with less than a millisecond left it gives 0; callers take 0 or less as
// time run out.
int msUntil(Clock::time_point deadline) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

bool startsWith(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

}  // namespace

std::optional<std::string> EngineProcess::expect(const std::string& prefix, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // One budget covers all lines: with timeoutMs 1000 and a line after 300 ms, the next read gets
    // about 700.
    for (int left = timeoutMs; left > 0; left = msUntil(deadline)) {
        std::optional<std::string> line = readLine(left);
        if (!line) return std::nullopt;
        if (startsWith(*line, prefix)) return line;
    }
    return std::nullopt;
}

std::vector<std::string> EngineProcess::readUntilMatch(const std::string& text, bool prefixOnly, int timeoutMs) {
    std::vector<std::string> lines;
    // Each read gets the full timeoutMs again, so the whole call may last longer while lines keep
    // coming.
    while (auto line = readLine(timeoutMs)) {
        lines.push_back(*line);
        if (prefixOnly ? startsWith(*line, text) : *line == text) break;
    }
    return lines;
}

std::vector<std::string> EngineProcess::readUntil(const std::string& last, int timeoutMs) {
    return readUntilMatch(last, false, timeoutMs);
}

std::vector<std::string> EngineProcess::readUntilPrefix(const std::string& prefix, int timeoutMs) {
    return readUntilMatch(prefix, true, timeoutMs);
}

std::string EngineProcess::readToEnd(int timeoutMs) {
    std::string text;
    while (auto line = readLine(timeoutMs)) text += *line + "\n";
    return text;
}

std::vector<std::string> EngineProcess::exchange(const std::string& command, int timeoutMs) {
    send(command);
    send("isready");
    std::vector<std::string> lines = readUntil("readyok", timeoutMs);
    // On a time-out or early end of output, the lines that did come are kept and the mark goes
    // behind them, so callers test the last element.
    if (lines.empty() || lines.back() != "readyok") {
        lines.push_back("<no readyok>");
        return lines;
    }
    lines.pop_back();
    return lines;
}

bool EngineProcess::takePendingLine(std::string& line) {
    size_t end = pending_.find('\n');
    if (end == std::string::npos) return false;
    line = pending_.substr(0, end);
    // The line feed goes too: "ab\ncd" hands out "ab" and leaves "cd" waiting for the rest of its
    // line.
    pending_.erase(0, end + 1);
    return true;
}

std::vector<std::string> legalMoves(EngineProcess& engine) {
    std::vector<std::string> moves;
    for (const std::string& line : engine.exchange("perft 1")) {
        // Keeps "e2e4: 1" (colon at 4) and "e7e8q: 1" (colon at 5). The first blank must directly
        // follow the colon, which drops lines with a blank earlier on.
        size_t colon = line.find(':');
        if (colon != std::string::npos && colon >= 4 && colon <= 5 && line.find(' ') == colon + 1)
            moves.push_back(line.substr(0, colon));
    }
    return moves;
}
