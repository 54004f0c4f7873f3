// The unadvertised "epd" command: a time-to-depth run over the positions of op.epd.
#pragma once

#include <cstdint>

// "epd N": every position of op.epd searched to max(N, 2) plies.
void testMode(int plies);

struct TestSearchResult {
    bool searched;  // false when the text is not a usable position
    uint64_t nodes;
    int64_t elapsed;  // ms
};

// Sets up the FEN and searches it to max(plies, 2) plies, one full-window
// iteration per ply from the second, without reading input. Shared by the
// test mode and bench.
TestSearchResult searchTestPosition(const char* fen, int plies);
