// The engine's "info" lines read word by word, as a match manager reads them:
// a field is found by its name, wherever the line puts it.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The integer after the word name ("nodes", "depth", "time", ...); nothing when
// the word is missing or no integer follows it.
std::optional<long long> infoNumber(const std::string& line, const std::string& name);

// "score cp N" or "score mate N".
struct InfoScore {
    std::string kind;  // "cp" or "mate"
    long long value;
    bool operator==(const InfoScore&) const = default;
};
std::optional<InfoScore> infoScore(const std::string& line);

// The search's final line: the "info" line just before the bestmove line that
// ends lines; nothing when lines do not end so.
std::optional<std::string> finalInfoLine(const std::vector<std::string>& lines);
