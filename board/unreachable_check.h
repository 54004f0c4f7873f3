// A cheap, sure test of a set-up position that no game can reach: the checks
// on the side to move. Such a position is still accepted; the driver says so.
#pragma once

// Why the side to move's king is checked in a way no move can give (more
// than two checkers; two pawns, two knights or one of each at once), or
// nullptr when it is not.
const char* unreachableCheck();
