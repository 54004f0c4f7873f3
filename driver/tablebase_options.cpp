// SyzygyPath, SyzygyProbeDepth, Syzygy50MoveRule and SyzygyProbeLimit: the
// master's values, the loading report and the hand-over to the children.
#include "driver/tablebase_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "driver/held_commands.h"
#include "parallel/shared_control_area.h"
#include "parallel/tablebase_sharing.h"
#include "platform/output.h"
#include "search/tablebase_probe.h"
#include "tablebase/tablebase.h"

namespace {

// Keeps the master's four Syzygy settings and turns each option command into a change of them.
// Every accepted change ends in applySettings, which gives the values to the master's own probing
// and publishes them, with the path, for the children. A path that arrives during a search is held
// instead, and reaches setTablebasePath only later.
struct TablebaseOptions {
    std::string path;  // as loaded; empty when no tables are
    int probeDepth = 1;
    int probeLimit = 7;
    bool rule50 = true;
};
TablebaseOptions tablebaseOptions;

// Case is ignored, and the option must end at a space or the end of the text, so a longer name
// that merely begins with it does not match.
bool nameIs(const char* name, const char* option) {
    const size_t length = std::strlen(option);
    return strncasecmp(name, option, length) == 0 && (name[length] == ' ' || name[length] == '\0');
}

// Text without digits reads as 0 and is then clamped: a probe depth of "abc" becomes 1, and one of
// "250" becomes 100.
int valueIn(const char* value, int low, int high) {
    const long long v = std::strtoll(value, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, low, high));
}

// The master's settings and the children's copy of them.
void applySettings() {
    setTablebaseSettings(tablebaseOptions.probeDepth, tablebaseOptions.probeLimit, tablebaseOptions.rule50);
    publishTablebaseSettings(tablebaseOptions.path.c_str(), tablebaseOptions.probeDepth, tablebaseOptions.probeLimit,
                             tablebaseOptions.rule50);
}

}  // namespace

void setTablebasePath(const char* path) {
    const bool off = path[0] == '\0' || std::strcmp(path, "<empty>") == 0;
    // Tested before anything is unloaded, so a refused path leaves both the tables and the
    // settings untouched. The capacity includes the terminating zero.
    if (!off && std::strlen(path) >= static_cast<size_t>(TablebasePathCapacity)) {
        writeOutput("info string SyzygyPath is longer than %d characters: the tables stay as they were\n",
                    TablebasePathCapacity - 1);
        return;
    }
    if (off) {
        unloadTablebases();
        tablebaseOptions.path.clear();
        writeOutput("info string Syzygy tables off\n");
    } else {
        const TablebaseScan scan = loadTablebases(path, true);
        tablebaseOptions.path = path;
        writeOutput("info string Syzygy tables: %d WDL and %d DTZ files, up to %d pieces\n", scan.wdlFiles,
                    scan.dtzFiles, scan.largestPieces);
    }
    // Also needed after unloading: the children then receive the empty path.
    applySettings();
}

void tablebaseOptionCommand(const char* name, const char* value, bool underSearch) {
    if (nameIs(name, "SyzygyPath")) {
        // The tables a search probes stay the same until its bestmove line.
        if (underSearch) return holdTablebasePath(value);
        setTablebasePath(value);
        return;
    }
    if (nameIs(name, "SyzygyProbeDepth")) {
        tablebaseOptions.probeDepth = valueIn(value, 1, 100);
    } else if (nameIs(name, "SyzygyProbeLimit")) {
        tablebaseOptions.probeLimit = valueIn(value, 0, 7);
    } else if (nameIs(name, "Syzygy50MoveRule")) {
        // Only the first letter counts: "true" and "T" switch the rule on, any other text switches
        // it off.
        tablebaseOptions.rule50 = std::tolower(static_cast<unsigned char>(*value)) == 't';
    } else {
        return;
    }
    applySettings();
}
