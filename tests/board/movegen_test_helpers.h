// Shared fixtures of the move generation, legality and perft tests: position
// set-up, move text, the perft suite, a colour mirror and slow reference sets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/castling.h"
#include "board/make_move.h"
#include "board/move_picker.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/tables.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "eval/evaluate.h"
#include "tests/support/epd_files.h"

namespace movegen_test {

inline void prepareEngine() {
    initTables();
    clearOrderingTables();
    clearGainTable();
}

// Sets the position and evaluates it, so the attack sets are valid.
inline void setPosition(const std::string& fen) {
    prepareEngine();
    ASSERT_TRUE(readFen(fen.c_str())) << fen;
    evaluate();
}

inline std::string text(Move m) {
    char buffer[8];
    moveToText(m, buffer);
    return buffer;
}

// The move of a text with the kind the board implies; "e7e8q" style for promotions.
inline Move move(const char* s) { return textToMove(s); }

inline std::vector<Move> movesOf(const MoveWord* list) {
    std::vector<Move> moves;
    for (; *list; ++list) moves.push_back(static_cast<Move>(*list));
    return moves;
}

inline int scoreByte(MoveWord w) { return static_cast<int>(w >> 24); }

// The word of a move in a list (0 when absent).
inline MoveWord wordOf(const MoveWord* list, Move m) {
    for (; *list; ++list)
        if (static_cast<Move>(*list) == m) return *list;
    return 0;
}

inline std::vector<PerftCase> perftSuite() { return readPerftCases(std::string(TOLM_TEST_DATA) + "/perft.epd"); }
inline std::vector<PerftCase> chess960PerftSuite() {
    return readPerftCases(std::string(TOLM_TEST_DATA) + "/chess960-perft.epd");
}

// "UCI_Chess960" on for the positions set while it lives; after it, the
// option as it was and a standard game.
struct Chess960Mode {
    Chess960Mode() { chess960Option = true; }
    ~Chess960Mode() {
        chess960Option = saved;
        readFen(StartFen);
    }
    const bool saved = chess960Option;
};

// The position with colours exchanged and the board turned upside down.
inline std::string mirrorFen(const std::string& fen) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < fen.size()) {
        size_t end = fen.find(' ', start);
        if (end == std::string::npos) end = fen.size();
        fields.push_back(fen.substr(start, end - start));
        start = end + 1;
    }
    auto swapCase = [](char c) { return static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c)); };
    std::vector<std::string> ranks;
    start = 0;
    const std::string& placement = fields[0];
    while (start <= placement.size()) {
        size_t end = placement.find('/', start);
        if (end == std::string::npos) end = placement.size();
        std::string rank = placement.substr(start, end - start);
        std::transform(rank.begin(), rank.end(), rank.begin(), swapCase);
        ranks.push_back(rank);
        start = end + 1;
    }
    std::string result;
    for (size_t i = ranks.size(); i-- > 0;) result += ranks[i] + (i ? "/" : "");
    result += fields[1] == "w" ? " b " : " w ";
    std::string castling = fields.size() > 2 ? fields[2] : "-";
    if (castling != "-") {
        std::string swapped;
        for (char c : std::string("KQkq"))
            if (castling.find(swapCase(c)) != std::string::npos) swapped += c;
        castling = swapped;
    }
    result += castling + " ";
    std::string ep = fields.size() > 3 ? fields[3] : "-";
    if (ep != "-") ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    result += ep;
    return result;
}

constexpr int mirrorSquare(int s) { return s ^ 56; }
inline Move mirrorMove(Move m) {
    Move kind = m & 0xF000;
    // A bishop promotion changes kind with the square colour, which mirroring flips.
    if (kind == PromoteLightBishop) kind = PromoteDarkBishop;
    else if (kind == PromoteDarkBishop) kind = PromoteLightBishop;
    return makeMoveCode(mirrorSquare(moveFrom(m)), mirrorSquare(moveTo(m)), kind);
}

// Slow references, by walking rays square by square.
inline Bitboard rayAttacks(int s, Bitboard occ, bool diagonal) {
    static const int orthogonalSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static const int diagonalSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const auto& steps = diagonal ? diagonalSteps : orthogonalSteps;
    Bitboard result = 0;
    for (const auto& step : steps) {
        int f = fileOf(s) + step[0], r = rankOf(s) + step[1];
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            result |= squareBit(makeSquare(f, r));
            if (occ & squareBit(makeSquare(f, r))) break;
            f += step[0];
            r += step[1];
        }
    }
    return result;
}

inline Bitboard stepAttacks(int s, const int (*steps)[2], int count) {
    Bitboard result = 0;
    for (int i = 0; i < count; ++i) {
        int f = fileOf(s) + steps[i][0], r = rankOf(s) + steps[i][1];
        if (f >= 0 && f < 8 && r >= 0 && r < 8) result |= squareBit(makeSquare(f, r));
    }
    return result;
}

inline Bitboard slowAttacksOf(int s) {
    static const int kingSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static const int knightSteps[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
    static const int whitePawnSteps[2][2] = {{-1, 1}, {1, 1}};
    static const int blackPawnSteps[2][2] = {{-1, -1}, {1, -1}};
    const int piece = board.squares[s];
    const Bitboard occ = occupancy();
    if (piece < WhiteKnight) return stepAttacks(s, piece == WhitePawn ? whitePawnSteps : blackPawnSteps, 2);
    if (piece < WhiteLightBishop) return stepAttacks(s, knightSteps, 8);
    if (piece < WhiteRook) return rayAttacks(s, occ, true);
    if (piece < WhiteQueen) return rayAttacks(s, occ, false);
    if (piece < WhiteKing) return rayAttacks(s, occ, true) | rayAttacks(s, occ, false);
    return stepAttacks(s, kingSteps, 8);
}

inline Bitboard slowAttacks(int colour) {
    Bitboard result = 0;
    for (int s = 0; s < 64; ++s)
        if (board.squares[s] >= WhitePawn && (board.squares[s] & 1) == colour) result |= slowAttacksOf(s);
    return result;
}

inline bool kingAttacked(int colour) { return (slowAttacks(colour ^ 1) & board.bitboards[WhiteKing + colour]) != 0; }

// Squares strictly between s and t when they share a line, else empty; diagonal tells which.
inline Bitboard slowBetween(int s, int t, bool& diagonal) {
    const int df = fileOf(t) - fileOf(s), dr = rankOf(t) - rankOf(s);
    diagonal = df != 0 && dr != 0;
    if (s == t || (df != 0 && dr != 0 && std::abs(df) != std::abs(dr))) return 0;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    Bitboard result = 0;
    for (int f = fileOf(s) + sf, r = rankOf(s) + sr; makeSquare(f, r) != t; f += sf, r += sr)
        result |= squareBit(makeSquare(f, r));
    return result | squareBit(t);  // t marks "aligned"; callers remove it
}

// Pieces alone between the king of colour and an enemy slider moving along that line.
inline Bitboard slowKingBlockers(int colour) {
    const int k = kingSquare(colour);
    const Bitboard occ = occupancy();
    Bitboard result = 0;
    for (int s = 0; s < 64; ++s) {
        const int piece = board.squares[s];
        if (piece < WhiteLightBishop || piece >= WhiteKing || (piece & 1) == colour) continue;
        bool diagonal = false;
        Bitboard path = slowBetween(s, k, diagonal);
        if (!path) continue;
        const bool moves = piece >= WhiteQueen || (piece >= WhiteRook ? !diagonal : diagonal);
        if (!moves) continue;
        Bitboard pieces = path & ~squareBit(k) & occ;
        if (pieces && !(pieces & (pieces - 1))) result |= pieces;
    }
    return result;
}

// Calls visit() at every node of the legal move tree down to depth (the root included).
template <typename Visit>
void walkTree(int depth, Visit&& visit) {
    visit();
    if (depth == 0) return;
    Move moves[LegalMoveCapacity];
    const int count = listLegalMoves(moves);
    for (int i = 0; i < count; ++i) {
        makeMoveAnySide(moves[i]);
        evaluate();
        walkTree(depth - 1, visit);
        unmakeMoveAnySide(moves[i]);
    }
}

}  // namespace movegen_test
