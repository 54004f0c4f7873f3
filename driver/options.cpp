// The "setoption" command: option names and check values matched without regard
// to case (the protocol says names are not case sensitive), values parsed and
// clamped, restarts for the options that cannot change in place.
#include "driver/options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/castling.h"
#include "driver/engine_state.h"
#include "driver/held_commands.h"
#include "driver/restarting_options.h"
#include "driver/tablebase_options.h"
#include "parallel/hash_memory.h"
#include "parallel/process_model.h"

namespace {

// The word starting at p ends at a space or the end of the line.
size_t wordLength(const char* p) { return std::strcspn(p, " "); }

const char* nextWord(const char* p) {
    p += wordLength(p);
    while (*p == ' ') ++p;
    return p;
}

bool wordIs(const char* p, const char* word) {
    size_t length = wordLength(p);
    return length == std::strlen(word) && strncasecmp(p, word, length) == 0;
}

bool beginsWith(const char* p, const char* prefix) { return strncasecmp(p, prefix, std::strlen(prefix)) == 0; }

// The word after "value", or the end of the line.
const char* valueText(const char* line) {
    for (const char* p = line; *p != '\0'; p = nextWord(p))
        if (wordIs(p, "value")) return nextWord(p);
    return line + std::strlen(line);
}

// Like the C library's decimal conversion (a missing number is 0), without overflow.
long long valueNumber(const char* line) {
    long long value = std::strtoll(valueText(line), nullptr, 10);
    if (value > 1000000000LL) return 1000000000LL;
    if (value < -1000000000LL) return -1000000000LL;
    return value;
}

bool valueIsTrue(const char* line) { return std::tolower(static_cast<unsigned char>(*valueText(line))) == 't'; }

}  // namespace

void setOptionCommand(const char* line, bool underSearch) {
    const char* name = nextWord(line);  // the word after "setoption"
    if (wordIs(name, "name")) name = nextWord(name);

    RestartingOptions asked;
    if (beginsWith(name, "Hash")) {
        asked.hashEntries = hashEntriesForMegabytes(valueNumber(line));
    } else if (beginsWith(name, "Threads")) {
        // More processes than the processors this engine may use only slow it down.
        asked.processCount = static_cast<int>(std::clamp<long long>(valueNumber(line), 1, maxProcessCount()));
    } else if (beginsWith(name, "MultiPV")) {
        options.multiPv = static_cast<int>(valueNumber(line));
        stopRequested = true;
    } else if (beginsWith(name, "Ponder")) {
        options.ponderOption = valueIsTrue(line);
    } else if (beginsWith(name, "Clear")) {
        // Clearing under a search would pull the tables from under it.
        if (underSearch) holdReset();
        else newGameReset(true);
    } else if (beginsWith(name, "CPUTime")) {
        options.cpuTimeOption = valueIsTrue(line);
    } else if (beginsWith(name, "PV")) {
        options.pvHashOption = valueIsTrue(line);
    } else if (beginsWith(name, "Large")) {
        asked.largePages = valueIsTrue(line);
    } else if (beginsWith(name, "Aspiration")) {
        options.aspirationOption = valueIsTrue(line);
    } else if (beginsWith(name, "Syzygy")) {
        tablebaseOptionCommand(name, valueText(line), underSearch);
    } else if (beginsWith(name, "UCI_Chess960")) {
        // Read by the next position set-up: the position in force keeps its castling.
        chess960Option = valueIsTrue(line);
    }
    // Hash, Threads and Large memory pages cannot change under a search: they
    // are held until its bestmove line is written.
    if (underSearch) holdRestartingOptions(asked);
    else changeRestartingOptions(asked);
}
