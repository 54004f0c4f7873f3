// Endgame tablebases: win-draw-loss (.rtbw) and distance-to-zeroing (.rtbz)
// tables of up to 7 pieces, read from memory-mapped files. Every process
// loads the same folders itself; the page cache shares the bytes.
#pragma once

#include <cstdint>

// The result for the side to move, counted with the fifty-move rule.
enum WdlResult : int {
    WdlLoss = -2,
    WdlBlessedLoss = -1,  // lost, but drawn by the fifty-move rule
    WdlDraw = 0,
    WdlCursedWin = 1,  // won, but drawn by the fifty-move rule
    WdlWin = 2,
};

struct TablebaseScan {
    int wdlFiles = 0;
    int dtzFiles = 0;
    int largestPieces = 0;  // 0 when no table was found
};

// Replaces the loaded tables with those found in path: folders separated by
// ':' (';' on Windows). An empty path, or "<empty>", unloads every table and
// unmaps every file. With report set, each folder that cannot be read and
// each file refused is named in an "info string" line (children load quietly).
TablebaseScan loadTablebases(const char* path, bool report);
void unloadTablebases();

// The largest piece count any loaded table covers; 0 when none is loaded.
int tablebaseLargest();

// Probes the global position (the board, currentState's side and en-passant
// square). Castling rights must be gone and the piece count at most
// tablebaseLargest(). Returns false when the table is missing or damaged.
// No allocation; the file is mapped on its first probe.
bool probeWdl(int& wdl);
// The signed distance to the next zeroing move, counted as the files give it
// (the sign of wdl; 0 for a draw), for the side to move.
bool probeDtz(int& dtz);

// Probes made by this process since it started (for "tbhits").
extern uint64_t tablebaseHits;
