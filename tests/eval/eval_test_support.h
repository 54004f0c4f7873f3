// Helpers of the evaluation tests: table set-up, positions from FEN, the
// colour-mirrored FEN and the FEN sets of tests/data.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "board/move_picker.h"
#include "board/position.h"
#include "board/tables.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "eval/eval_cache.h"
#include "eval/evaluate.h"
#include "tests/support/epd_files.h"

inline void ensureTables() {
    // The ordering tables too: the legal-move lists score quiet moves by history.
    static bool done = (initTables(), clearGainTable(), clearOrderingTables(), true);
    (void)done;
}

// Sets the position and evaluates it with the software build.
inline void setPosition(const std::string& fen) {
    ensureTables();
    ASSERT_TRUE(readFen(fen.c_str())) << fen;
}

// Computed, not copied from the evaluation cache.
inline void evaluateFresh() {
    clearEvalCache();
    currentState->evalKey = ~currentState->key;
    evaluateWith<false>();
}

// The board flipped top to bottom, colours swapped (side to move, castling
// rights, en-passant square).
inline std::string mirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling = "-", ep = "-";
    in >> placement >> side >> castling >> ep;
    std::vector<std::string> ranks;
    std::string rank;
    auto swapCase = [](char c) { return static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c)); };
    for (char c : placement) {
        if (c == '/') {
            ranks.push_back(rank);
            rank.clear();
        } else {
            rank += swapCase(c);
        }
    }
    ranks.push_back(rank);
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) out += ranks[i] + (i ? "/" : "");
    std::string rights;
    for (char c : std::string("KQkq"))
        if (castling.find(swapCase(c)) != std::string::npos)
            rights += c;
    if (ep != "-") ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    return out + (side == "w" ? " b " : " w ") + (rights.empty() ? "-" : rights) + " " + ep;
}

inline Bitboard flipBoard(Bitboard b) { return __builtin_bswap64(b); }

// The FEN part of every step-th line of a data file.
inline std::vector<std::string> readFenFile(const char* name, int step = 1) {
    return readEpdFens(std::string(TOLM_TEST_DATA) + "/" + name, step);
}

// The openings sample and the perft positions together.
inline std::vector<std::string> variedFens() {
    std::vector<std::string> fens = readFenFile("openings.epd", 8);
    for (const std::string& f : readFenFile("perft.epd")) fens.push_back(f);
    return fens;
}
