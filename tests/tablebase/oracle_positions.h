// The independent prober's results for the test tables' positions
// (tests/data/syzygy-probes.tsv), and setting the engine's position to one.
#pragma once

#include <string>
#include <vector>

struct OraclePosition {
    std::string fen;
    int wdl;
    int dtz;
    std::vector<std::string> moves[3];  // winning, drawing, losing for the side to move
    std::string material;               // the table's name, e.g. "KQvKR"
};

const std::vector<OraclePosition>& oraclePositions();
std::string tableFolder();  // tests/data/syzygy

// initTables() once, then the FEN; false when the FEN is refused.
bool setPosition(const std::string& fen);
