// Hash, Threads and Large memory pages: the options whose change runs the
// master's set-up again, by one rule whether the change comes while idle or
// was held until a search wrote its bestmove line.
#pragma once

#include <cstdint>
#include <optional>

// The values a change asks for; an empty field asks for nothing.
struct RestartingOptions {
    std::optional<uint64_t> hashEntries;
    std::optional<int> processCount;
    std::optional<bool> largePages;
};

// Sets every asked value that differs from the one in force and then throws
// RestartRequested (once, however many differ). When none differs, a Threads
// value asked for (the current count again) brings back any child that has gone.
void changeRestartingOptions(const RestartingOptions& asked);
