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
// each file refused is named in an "info string" line (children load quietly);
// so is, later, a file refused on its first mapping or dropped as damaged.
TablebaseScan loadTablebases(const char* path, bool report);
void unloadTablebases();

// The largest piece count any loaded table covers; 0 when none is loaded.
int tablebaseLargest();

// Probes the global position (the board, currentState's side and en-passant
// square). Castling rights must be gone and the piece count at most
// tablebaseLargest(). Returns false when the table is missing or damaged.
// A file is mapped, checked and given its decoding tables on the first probe
// that needs it; probes after that allocate nothing and make no system call.
bool probeWdl(int& wdl);
// The signed distance to the next zeroing move, counted as the files give it
// (the sign of wdl; 0 for a draw), for the side to move.
bool probeDtz(int& dtz);

// Probes made by this process since it started (for "tbhits").
extern uint64_t tablebaseHits;

// One legal move of the global position with what the tables say of it.
struct TablebaseRootMove {
    uint16_t move;  // the engine's move code
    int wdl;        // the mover's result after it (WdlResult)
    int dtz;        // DTZ of the position after the move, for the side to move there
    bool dtzKnown;  // false when the DTZ table is missing or damaged: rank by wdl alone
    bool mates;     // the move checkmates (its dtz is then -1)
};

// Every legal move of the global position with its result; the count, or -1
// when the position cannot be probed (the same conditions as probeWdl, or a
// WDL table after some move missing). list needs room for 256 moves.
int probeRootMoves(TablebaseRootMove* list);
