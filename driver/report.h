// Search reports: principal-variation, multi-PV, final and bestmove lines; the PV
// is read back from the hash tables.
#pragma once

#include <cstdint>

#include "board/types.h"

struct ScoreText {
    const char* prefix;  // "mate " or "cp "
    int value;
};

ScoreText scoreText(int score);

// Node count of the running search over all processes.
uint64_t totalNodes();

void reportLine(int depth, int alpha, int beta, int score);
void reportMultiPv(int depth, int last);
void reportBestMove();

extern Move pvLine[65];
extern int pvLimit;
extern int pvIndex;
// Extends pvLine from the current position with the stored best moves.
void walkPv();
