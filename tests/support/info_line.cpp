// Fields of "info" lines by name.
#include "tests/support/info_line.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

std::optional<long long> integer(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would spoil a good
    // number.
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    // The whole word must be a number: "12x" gives nothing.
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

}  // namespace

std::optional<long long> infoNumber(const std::string& line, const std::string& name) {
    const std::vector<std::string> w = words(line);
    if (w.empty() || w[0] != "info") return std::nullopt;
    // Stops one short of the end so that a word follows; the first match decides, even when no
    // integer follows it.
    for (size_t i = 1; i + 1 < w.size(); ++i)
        if (w[i] == name) return integer(w[i + 1]);
    return std::nullopt;
}

std::optional<InfoScore> infoScore(const std::string& line) {
    const std::vector<std::string> w = words(line);
    if (w.empty() || w[0] != "info") return std::nullopt;
    for (size_t i = 1; i + 2 < w.size(); ++i) {
        // "info depth 5 score cp 13" gives {"cp", 13}; words after the value are not looked at.
        if (w[i] != "score" || (w[i + 1] != "cp" && w[i + 1] != "mate")) continue;
        const std::optional<long long> value = integer(w[i + 2]);
        if (!value) return std::nullopt;
        return InfoScore{w[i + 1], *value};
    }
    return std::nullopt;
}

std::optional<std::string> finalInfoLine(const std::vector<std::string>& lines) {
    // Only the line directly before the last is considered, so another line between "info" and
    // "bestmove" gives nothing.
    if (lines.size() < 2 || lines.back().rfind("bestmove ", 0) != 0) return std::nullopt;
    const std::string& line = lines[lines.size() - 2];
    if (line.rfind("info ", 0) != 0) return std::nullopt;
    return line;
}
