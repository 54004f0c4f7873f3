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

// The hooks the search reports through (see SearchHooks).
void reportLine(int depth, int alpha, int beta, int score);
void reportMultiPv(int depth, int last);
// The final line (depth, seldepth, time, nodes, nps, score) and the bestmove
// line; "bestmove (none)" alone when the side to move has no legal move.
void reportBestMove();
void reportCurrentMove(Move move, int number);
void reportDepth(int plies);
// The current-move line is written at most once a second after the first 5 s.
void startProgressClock(int64_t now);
void reportProgress(int64_t now);

extern Move pvLine[65];
extern int pvLimit;
extern int pvIndex;
// Extends pvLine from the current position with the stored best moves.
void walkPv();
