// A child's life: sleep while the master is idle, look for a split point to
// join while it searches, search one move there and write the result back.
#pragma once

// One pass; a child calls it forever.
void childWorkLoop();

// The rating by which a child chooses among open split points (higher is
// better): favours owners further down their move list, deeper nodes, a
// singular hash-move extension, and split points nobody has joined yet.
int splitPointRating(int ownerIndex, int k, int depth, int hashMoveExtension, bool joinedByNobody);
