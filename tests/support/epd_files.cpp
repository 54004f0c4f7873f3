/*
 * Splits position lines into the FEN before the first semicolon and the perft counts behind it;
 * both file readers cut the FEN with epdFen.
 */
#include "tests/support/epd_files.h"

#include <cstdlib>
#include <fstream>

std::string epdFen(const std::string& line) {
    std::string fen = line.substr(0, line.find(';'));
    while (!fen.empty() && fen.back() == ' ') fen.pop_back();
    return fen;
}

std::vector<std::string> readEpdFens(const std::string& path, int step) {
    std::vector<std::string> fens;
    std::ifstream in(path);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n % step) continue;
        std::string fen = epdFen(line);
        if (!fen.empty()) fens.push_back(fen);
    }
    return fens;
}

std::vector<PerftCase> readPerftCases(const std::string& path) {
    std::vector<PerftCase> cases;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        PerftCase c{epdFen(line), {}};
        // ";D1 20 ;D2 400" gives {20, 400}. Counts are stored in the order met, the number after D
        // unread, so depths must run from 1 without gaps.
        for (size_t at = line.find(";D"); at != std::string::npos; at = line.find(";D", at + 1)) {
            size_t space = line.find(' ', at);
            if (space == std::string::npos) break;
            c.counts.push_back(std::strtoull(line.c_str() + space + 1, nullptr, 10));
        }
        if (!c.counts.empty()) cases.push_back(c);
    }
    return cases;
}
