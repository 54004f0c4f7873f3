/*
 * Holds the storage for the global position, starting at the stack's first record.
 */
#include "board/position.h"

Board board;
PositionState stateStack[StateStackSize];
PositionState* currentState = &stateStack[0];
uint64_t keyHistory[KeyHistorySize];
int keyHistoryCount = 0;
uint64_t nodeCount = 0;
