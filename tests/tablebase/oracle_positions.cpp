/*
 * Turns the lines of syzygy-probes.tsv into positions with their expected results, and sets the
 * engine's board to a FEN. Each position's table name is worked out from its pieces, not read from
 * the file. The list is built on the first call of oraclePositions() and shared by later calls, so
 * its references stay valid until the program ends.
 */
#include "oracle_positions.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "board/fen.h"
#include "board/tables.h"

namespace {

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) items.push_back(item);
    // Sorted so that tests can compare whole lists, whatever order the file has.
    std::sort(items.begin(), items.end());
    return items;
}

// The table name of a FEN's pieces, the stronger side first as the files are named.
std::string materialOf(const std::string& fen) {
    const std::string order = "KQRBNP";
    std::string side[2];
    for (char c : fen.substr(0, fen.find(' '))) {
        const char upper = char(std::toupper(c));
        if (order.find(upper) == std::string::npos) continue;
        side[std::islower(c) ? 1 : 0] += upper;
    }
    for (std::string& s : side)
        std::sort(s.begin(), s.end(), [&](char a, char b) { return order.find(a) < order.find(b); });
    // Fewer pieces is weaker; at equal counts the first difference decides. KR is weaker than KQ,
    // as R stands at 2 in order and Q at 1, so the sides swap to give KQvKR.
    auto weaker = [&](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return a.size() < b.size();
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return order.find(a[i]) > order.find(b[i]);
        return false;
    };
    if (weaker(side[0], side[1])) std::swap(side[0], side[1]);
    return side[0] + "v" + side[1];
}

}  // namespace

std::string tableFolder() {
    std::string folder = TOLM_TEST_DATA;
    folder.append("/syzygy");
    return folder;
}

const std::vector<OraclePosition>& oraclePositions() {
    static const std::vector<OraclePosition> positions = [] {
        std::vector<OraclePosition> all;
        std::ifstream in(std::string(TOLM_TEST_DATA) + "/syzygy-probes.tsv");
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> field;
            std::stringstream fields(line);
            for (std::string f; std::getline(fields, f, '\t');) field.push_back(f);
            // getline yields nothing after a final tab, so an empty last list has to be added here
            // before field[5] is read.
            field.resize(6);
            OraclePosition p;
            p.fen = field[0];
            p.wdl = std::stoi(field[1]);
            p.dtz = std::stoi(field[2]);
            for (int i = 0; i < 3; ++i) p.moves[i] = splitList(field[3 + i]);
            p.material = materialOf(p.fen);
            all.push_back(std::move(p));
        }
        return all;
    }();
    return positions;
}

bool setPosition(const std::string& fen) {
    static const bool tablesReady = (initTables(), true);
    (void)tablesReady;
    return readFen(fen.c_str());
}
