// The root in the tables: its moves ranked by the distance to the next
// capture or pawn move (by their result alone where the DTZ files are
// missing), and only those that keep the best result searched.
#pragma once

#include "board/types.h"

struct RootTablebase {
    bool active = false;  // the tables ranked the root's moves
    int score = 0;        // the tables' result for the root, as the reports show it
};
extern RootTablebase rootTablebase;

// Reorders moves[0, count) so that the moves to search come first and returns
// their number; count, and rootTablebase inactive, when the tables do not
// cover the root (castling rights, too many pieces, a table missing).
int keepTablebaseRootMoves(Move* moves, int count);

// The score a search result is shown with: the tables' result at a root they
// ranked, unless the search has found a mate.
int shownScore(int score);
