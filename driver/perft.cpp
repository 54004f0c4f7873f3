// The "perft" command and the leaf count behind it.
#include "driver/perft.h"

#include <cstdlib>
#include <cstring>

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/fen.h"
#include "board/move_text.h"
#include "eval/evaluate.h"
#include "platform/output.h"

namespace {

template <int Us>
uint64_t countLeaves(int depth) {
    Move moves[LegalMoveCapacity];
    const int count = listLegalMoves(moves);
    if (depth <= 1) return static_cast<uint64_t>(count);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        makeMove<Us>(moves[i]);
        leaves += countLeaves<Us ^ 1>(depth - 1);
        unmakeMove<Us>(moves[i]);
    }
    return leaves;
}

// Deepest line the state stack allows from the current record.
int depthRoom() { return static_cast<int>(&stateStack[StateStackSize - 1] - currentState); }

}  // namespace

uint64_t perft(int depth) {
    if (depth < 1 || depth > depthRoom()) return 0;
    return currentState->side == White ? countLeaves<White>(depth) : countLeaves<Black>(depth);
}

void perftCommand(const char* line) {
    const char* word = line;
    while (*word == ' ') ++word;
    if (std::strncmp(word, "perft", 5) == 0) word += 5;
    char* end = nullptr;
    const long depth = std::strtol(word, &end, 10);
    if (end == word || depth < 1 || depth > PerftMaxDepth || depth > depthRoom()) {
        writeOutput("info string perft needs a depth from 1 to %d\n", PerftMaxDepth);
        return;
    }

    // The evaluation at every node trains the gain table; the next search must
    // not depend on whether a perft ran before it.
    static int16_t savedGains[16][4096];
    std::memcpy(savedGains, gainTable, sizeof savedGains);

    Move moves[LegalMoveCapacity];
    const int count = listLegalMoves(moves);
    uint64_t total = 0;
    char text[8];
    for (int i = 0; i < count; ++i) {
        uint64_t leaves = 1;
        if (depth > 1) {
            makeMoveAnySide(moves[i]);
            leaves = perft(static_cast<int>(depth) - 1);
            unmakeMoveAnySide(moves[i]);
        }
        total += leaves;
        moveToText(moves[i], text);
        writeOutput("%s: %llu\n", text, static_cast<unsigned long long>(leaves));
    }
    std::memcpy(gainTable, savedGains, sizeof savedGains);
    writeOutput("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
}
