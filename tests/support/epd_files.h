// Readers of the EPD data files shared by the tests and the tools: the FEN of
// each line, and the perft cases ("FEN ;D1 n ;D2 n ...").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PerftCase {
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

// The FEN part of an EPD line: everything before the first ';', trailing blanks cut.
std::string epdFen(const std::string& line);

// The non-empty FEN part of every step-th line of the file (none when it cannot be read).
std::vector<std::string> readEpdFens(const std::string& path, int step = 1);

// Every line of the file with at least one ";Dn count" field.
std::vector<PerftCase> readPerftCases(const std::string& path);
