// The one global position: the board, the per-ply state stack and the game's key history.
#pragma once

#include "board/types.h"

struct Board {
    Bitboard bitboards[16];  // [0] all White, [1] all Black, [2..15] by piece code
    uint8_t squares[64];     // piece code on each square, 0 when empty
};

constexpr int MoveListCapacity = 228;

struct PositionState {
    Bitboard sliderAttacks[64];
    uint64_t key;
    uint64_t pawnKey;
    uint64_t evalKey;
    Bitboard attacks[2];
    Bitboard pawnAttacks[2];
    Bitboard passedPawns;
    Bitboard blackKingBlockers;
    Bitboard whiteKingBlockers;
    Bitboard threatened;
    Bitboard targets;
    uint8_t side;
    uint8_t captured;
    uint8_t castleRights;  // 1 K, 2 k, 4 Q, 8 q
    uint8_t fiftyCount;
    uint8_t epSquare;
    uint8_t pickFlags;
    uint8_t movedPiece;
    uint8_t stage;
    uint8_t kingAttackers[2];
    int16_t evaluation;
    Move move;
    Move killers[2];
    Move counterMoves[2];
    uint32_t hashMove;
    uint32_t materialIndex;
    int32_t psqScore;
    int32_t gainThreshold;
    MoveWord* quietStart;
    MoveWord* nextMove;
    MoveWord moveList[MoveListCapacity];
};

constexpr int StateStackSize = 128;
constexpr int KeyHistorySize = 2048;
constexpr uint32_t MaterialOverflow = 0x40000000;

extern Board board;
extern PositionState stateStack[StateStackSize];
extern PositionState* currentState;
extern uint64_t keyHistory[KeyHistorySize];
extern int keyHistoryCount;
extern uint64_t nodeCount;

inline Bitboard occupancy() { return board.bitboards[WhitePieces] | board.bitboards[BlackPieces]; }
inline int kingSquare(int colour) { return lowestSquare(board.bitboards[WhiteKing + colour]); }
