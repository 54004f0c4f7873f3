// Make and unmake: incremental state against a from-scratch set-up, exact
// restoration of the board, and the special moves.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "eval/material_table.h"
#include "eval/weights.h"

namespace {

// Reads just the first two characters, so it can be pointed into a longer move text: on "e2e4" it
// yields e2, and two characters further on e4. "e4" becomes file 4, rank 3, both counted from 0.
int sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// Places a FEN's board, side, castling rights and en-passant square (taken as
// given) into record 0 and completes it; independent of the engine's reader.
void placeFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, ep;
    in >> placement >> side >> castling >> ep;
    // Squares that the FEN leaves empty are never written below, so they must start at 0, left
    // over from no earlier position.
    std::memset(&board, 0, sizeof board);
    // Stale attack sets of squares without a slider must never be read: give
    // them a value that is wrong and that no move's changed squares on the
    // first or last rank would touch.
    for (PositionState& r : stateStack)
        for (Bitboard& a : r.sliderAttacks) a = 0x00FFFFFFFFFFFF00ULL;
    // FEN placement runs from rank 8 down to rank 1 and from the a-file to the h-file, so each
    // slash steps one rank down and returns to file 0.
    int rank = 7, file = 0;
    for (char c : placement) {
        if (c == '/') rank--, file = 0;
        else if (c >= '1' && c <= '8') file += c - '0';
        else {
            const int s = makeSquare(file++, rank);
            int code = fenLetters[static_cast<unsigned char>(c)];
            // Bishops have separate codes for light and dark squares, and the dark code is the
            // light one plus 2. The FEN letter gives no colour, so the square decides: a bishop on
            // f1 keeps the light code, one on c1 is moved to the dark code.
            if ((code == WhiteLightBishop || code == BlackLightBishop) && !isLightSquare(s)) code += 2;
            board.squares[s] = static_cast<uint8_t>(code);
        }
    }
    PositionState& r = stateStack[0];
    r.side = side == "b" ? Black : White;
    // The rights are a four-bit mask: K is 1, k is 2, Q is 4 and q is 8, so "KQkq" gives 15. A "-"
    // matches none of the letters and leaves 0.
    r.castleRights = 0;
    for (char c : castling) {
        if (c == 'K') r.castleRights |= 1;
        if (c == 'k') r.castleRights |= 2;
        if (c == 'Q') r.castleRights |= 4;
        if (c == 'q') r.castleRights |= 8;
    }
    // Square 0 doubles as "no en-passant square". That loses nothing, because a real en-passant
    // square lies on the third or sixth rank.
    r.epSquare = ep == "-" ? 0 : static_cast<uint8_t>(sq(ep.c_str()));
    currentState = &stateStack[0];
    // Must come last: it derives the bitboards, keys, material index, scores and slider attacks
    // from the squares, side, rights and en-passant square stored above.
    setUpDerivedState();
}

// Move from its text in the current position: castling by a two-file king
// step, en passant by a pawn moving onto the en-passant square.
Move parseMove(const char* text) {
    const int from = sq(text), to = sq(text + 2);
    const int piece = board.squares[from];
    Move kind = MoveNormal;
    // Only kings have codes from WhiteKing upward, so a rook or queen that slides two files stays
    // a normal move.
    if (piece >= WhiteKing && (from - to == 2 || to - from == 2)) kind = MoveCastle;
    // The second half of the test matters because epSquare 0 means none; without it, a pawn move
    // to square 0 would be taken for en passant.
    if (piece < WhiteKnight && to == currentState->epSquare && currentState->epSquare) kind = MoveEnPassant;
    // In a four-character move text[4] is the terminating zero, which falls to the default case
    // and keeps the kind chosen above.
    switch (text[4]) {
        case 'n': kind = PromoteKnight; break;
        // The promotion kind names the bishop's square colour: a7a8b makes a light-squared bishop,
        // b7b8b a dark-squared one.
        case 'b': kind = isLightSquare(to) ? PromoteLightBishop : PromoteDarkBishop; break;
        case 'r': kind = PromoteRook; break;
        case 'q': kind = PromoteQueen; break;
        default: break;
    }
    return makeMoveCode(from, to, kind);
}

// Returns the move code because unmaking needs the same code again; the caller has to keep it.
Move play(const char* text) {
    const Move m = parseMove(text);
    makeMoveAnySide(m);
    return m;
}

// The board is copied by value, but the current record is held only as a pointer. Comparing it
// shows that the state stack is back at the same depth, not that the record's contents are
// unchanged.
struct Snapshot {
    Board board;
    int keyHistoryCount;
    PositionState* current;
    uint64_t keys[8];
};

Snapshot takeSnapshot() {
    Snapshot s;
    s.board = board;
    s.keyHistoryCount = keyHistoryCount;
    s.current = currentState;
    std::memcpy(s.keys, keyHistory, sizeof s.keys);
    return s;
}

// Uses EXPECT rather than ASSERT so that one run reports every differing bitboard and square,
// which helps to see which piece was misplaced.
void expectSameBoard(const Board& a, const Board& b) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.bitboards[i], b.bitboards[i]) << "bitboard " << i;
    for (int s = 0; s < 64; ++s) EXPECT_EQ(a.squares[s], b.squares[s]) << "square " << s;
}

// Rebuilds the current position from scratch in record 0 (saved and put back
// afterwards) and compares every incrementally kept field.
void expectIncrementalMatchesScratch(const char* context) {
    SCOPED_TRACE(context);
    const PositionState savedRoot = stateStack[0];
    // Set-up starts the key history afresh, with the count at 0 and the position's key in entry 0.
    // So saving that one entry and the count is enough to put the history back.
    const uint64_t savedFirstKey = keyHistory[0];
    const Board savedBoard = board;
    const int savedCount = keyHistoryCount;
    PositionState* savedCurrent = currentState;
    // A copy, not a reference: if the current record were record 0 itself, the set-up below would
    // overwrite the values to be checked.
    const PositionState incremental = *currentState;

    // Side, castling rights and en-passant square cannot be worked out from the board, so they are
    // carried over. Everything compared below is then derived again from them and the squares.
    stateStack[0].side = incremental.side;
    stateStack[0].castleRights = incremental.castleRights;
    stateStack[0].epSquare = incremental.epSquare;
    setUpDerivedState();
    const PositionState& scratch = stateStack[0];

    // The set-up rebuilt the global board in place, so this compares the bitboards kept by the
    // moves with freshly derived ones. The saved board is not copied back, since the two are
    // expected to be equal.
    expectSameBoard(savedBoard, board);
    EXPECT_EQ(incremental.key, scratch.key);
    EXPECT_EQ(incremental.pawnKey, scratch.pawnKey);
    EXPECT_EQ(incremental.materialIndex, scratch.materialIndex);
    EXPECT_EQ(incremental.psqScore, scratch.psqScore);
    const Bitboard occ = occupancy();
    for (int s = 0; s < 64; ++s) {
        const int p = board.squares[s];
        // Only squares that hold a bishop, rook or queen have a meaningful attack set; the entries
        // of other squares may be stale and are not compared. The choice below relies on the codes
        // rising from bishops through rooks to queens.
        if (p < WhiteLightBishop || p > BlackQueen) continue;
        const Bitboard expected = p < WhiteRook    ? bishopAttacks(s, occ)
                                  : p < WhiteQueen ? rookAttacks(s, occ)
                                                   : queenAttacks(s, occ);
        EXPECT_EQ(incremental.sliderAttacks[s], expected) << "slider on " << s;
    }

    // Puts record 0, the history and the current pointer back, so that the caller can play on or
    // unmake as if no set-up had run.
    stateStack[0] = savedRoot;
    keyHistory[0] = savedFirstKey;
    keyHistoryCount = savedCount;
    currentState = savedCurrent;
}

class MakeMoveTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tables are shared by all its tests, and
    // the positions and moves depend on them.
    static void SetUpTestSuite() { initTables(); }
};

// Holds only the four fields that placeFen reads; the move counters of a full FEN are left out.
constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

struct Line {
    const char* name;
    const char* fen;
    const char* moves;
};

// Lines through castling on all four wings, en passant both ways, captures of
// every piece kind, all promotion kinds with and without capture, queens whose
// diagonal or orthogonal half alone is touched, and material overflow.
const Line lines[] = {
    {"open game", Start,
     "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8c5 d2d3 d7d6 c1g5 c8g4 b1c3 d8d7 d1d2 e8c8 c4f7 d7f7 g5f6 g7f6 "
     "c3d5 f7d5 e4d5 c6d4 f3d4 c5d4 a1e1 h8g8 e1e4 g4f3 g2f3 d4b2 d2h6 g8g2"},
    {"busy middlegame", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
     "a2a4 b4a3 e1c1 e8g8 f3f6 e7f6 d5e6 h3g2 e6f7 f8f7 e5f7 g2h1q d1h1 a6e2 c3e2 a3b2 c1b2 f6f2 d2h6"},
    {"en passant both ways", "4k3/2p5/8/R2P4/q4p2/8/4P3/4K3 b - -",
     "c7c5 d5c6 e8d8 e2e4 f4e3 c6c7 d8c7 e1f1 e3e2 f1e2"},
    {"promotions", "3n3k/PPP5/8/8/8/8/ppp5/3N3K w - -",
     "a7a8b a2a1b b7b8r b2b1n c7d8q c2c1b b8b1 a1b2 b1c1 b2d4 a8d5 h8g8"},
    {"castling beside sliders", "r3k2r/8/b7/8/8/8/8/R2QK2R w KQkq -", "e1g1 e8c8 d1d7 d8d7 f1f7 a6f1"},
    {"material overflow", "1r2k2r/P3P2B/8/8/8/8/8/NN2K3 w - -", "a7a8n h8h7 b1c3 b8a8 e1d2 h7e7"},
};

// Each line is played move by move with a full comparison after every move, so a failure names the
// first move that broke a field. Then the whole line is taken back and the board must equal the
// starting snapshot.
TEST_F(MakeMoveTest, IncrementalStateMatchesScratchAndUnmakeRestores) {
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        placeFen(line.fen);
        const Snapshot start = takeSnapshot();
        std::vector<Move> made;
        std::vector<std::string> texts;
        std::istringstream in(line.moves);
        for (std::string text; in >> text;) {
            const int from = sq(text.c_str());
            // These two checks guard the move table itself: a mistyped move stops here, with its
            // text, before it can be played from an empty square or by the wrong side. The lowest
            // bit of a piece code is its colour, 0 for White and 1 for Black.
            ASSERT_NE(board.squares[from], 0) << text;
            ASSERT_EQ(board.squares[from] & 1, currentState->side) << text;
            made.push_back(play(text.c_str()));
            texts.push_back(text);
            expectIncrementalMatchesScratch(text.c_str());
            EXPECT_EQ(currentState->move, made.back());
            // keyHistoryCount is the index of the newest key, not the number of keys stored, so
            // the current key sits exactly at that index.
            EXPECT_EQ(keyHistory[keyHistoryCount], currentState->key);
        }
        // Every move takes one new record, so after n moves the current one is record n. This is
        // an ASSERT because unmaking from the wrong depth would give only misleading failures.
        ASSERT_EQ(currentState, &stateStack[made.size()]);
        // Moves must be unmade in the reverse order of making, hence from the back of the vector.
        while (!made.empty()) {
            unmakeMoveAnySide(made.back());
            made.pop_back();
        }
        EXPECT_EQ(currentState, start.current);
        EXPECT_EQ(keyHistoryCount, start.keyHistoryCount);
        expectSameBoard(board, start.board);
    }
}

TEST_F(MakeMoveTest, RandomLegalGamesKeepIncrementalStateExact) {
    const char* starts[] = {
        Start,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/PPPP1k2/8/8/8/8/1K2pppp/8 w - -",
        "r3k2r/1pp2ppp/8/pP1Pp3/3p4/8/P1P2PPP/R3K2R w KQkq a6",
    };
    // The fixed seed makes every run choose the same moves, so a failure can be reproduced.
    std::mt19937 rng(2024);
    for (const char* fen : starts) {
        for (int game = 0; game < 6; ++game) {
            SCOPED_TRACE(std::string(fen) + " game " + std::to_string(game));
            placeFen(fen);
            const Snapshot start = takeSnapshot();
            std::vector<Move> made;
            while (made.size() < 100) {
                Move moves[LegalMoveCapacity];
                const int n = listLegalMoves(moves);
                // Mate or stalemate ends the game early. The check also protects the remainder
                // below from a division by zero.
                if (n == 0) break;
                made.push_back(moves[rng() % n]);
                makeMoveAnySide(made.back());
                expectIncrementalMatchesScratch("random move");
                // Stops at the first mismatch, since later moves would start from a state already
                // known to be wrong and repeat the error.
                if (HasFailure()) return;
            }
            while (!made.empty()) {
                unmakeMoveAnySide(made.back());
                made.pop_back();
            }
            EXPECT_EQ(currentState, start.current);
            expectSameBoard(board, start.board);
        }
    }
}

TEST_F(MakeMoveTest, DoublePushSetsEnPassantOnlyWhenCapturable) {
    placeFen(Start);
    const uint64_t startKey = currentState->key;
    const Snapshot start = takeSnapshot();
    const Move e2e4 = play("e2e4");
    // No black pawn stands beside e4, so the square passed over is not recorded. The key check
    // below depends on this: it has no en-passant term.
    EXPECT_EQ(currentState->epSquare, 0);
    EXPECT_EQ(currentState->fiftyCount, 0);
    EXPECT_EQ(currentState->side, Black);
    EXPECT_EQ(currentState->key,
              startKey ^ pieceSquareKey[WhitePawn][sq("e2")] ^ pieceSquareKey[WhitePawn][sq("e4")] ^ sideKey);
    unmakeMove<White>(e2e4);
    expectSameBoard(board, start.board);
    EXPECT_EQ(currentState, &stateStack[0]);

    play("e2e4");
    play("d7d5");
    play("e4e5");
    play("f7f5");
    // The white pawn on e5 stands beside f5 and can capture, so this time f6 is recorded. The
    // earlier d7d5 offered no such capture to the pawn on e4.
    EXPECT_EQ(currentState->epSquare, sq("f6"));
    const uint64_t withEp = currentState->key;
    expectIncrementalMatchesScratch("f7f5");
    play("g1f3");
    EXPECT_EQ(currentState->epSquare, 0);
    // The en-passant key is gone again: the same key as the position reached
    // without the en-passant chance.
    const uint64_t afterReply = currentState->key;
    // Applying XOR with a key twice cancels it. The f-file is index 5, so this removes the
    // en-passant term, flips the side and moves the knight from g1 to f3.
    EXPECT_EQ(afterReply, withEp ^ epKey[5] ^ sideKey ^ pieceSquareKey[WhiteKnight][sq("g1")] ^
                              pieceSquareKey[WhiteKnight][sq("f3")]);
}

TEST_F(MakeMoveTest, EnPassantCaptureRemovesThePawnBehind) {
    placeFen("4k3/8/8/3Pp3/8/8/8/4K3 w - e6");
    ASSERT_EQ(currentState->epSquare, sq("e6"));
    // Starts from a non-zero count so that the reset by the pawn move can be seen.
    stateStack[0].fiftyCount = 7;
    const Move m = play("d5e6");
    ASSERT_EQ(moveKind(m), moveKind(MoveEnPassant));
    // The target square e6 was empty, so no captured piece is recorded. Unmaking has to put the
    // pawn back on e5 because of the move's kind.
    EXPECT_EQ(currentState->captured, 0);
    EXPECT_EQ(currentState->fiftyCount, 0);
    EXPECT_EQ(board.squares[sq("e5")], 0);
    EXPECT_EQ(board.squares[sq("e6")], WhitePawn);
    EXPECT_EQ(board.bitboards[BlackPawn], 0u);
    EXPECT_EQ(board.bitboards[BlackPieces], squareBit(sq("e8")));
    expectIncrementalMatchesScratch("d5e6");
    unmakeMove<White>(m);
    EXPECT_EQ(board.squares[sq("e5")], BlackPawn);
    EXPECT_EQ(board.squares[sq("e6")], 0);
    EXPECT_EQ(board.squares[sq("d5")], WhitePawn);
}

TEST_F(MakeMoveTest, CastlingMovesTheRookAndChangesPawnKeyByKingAndRights) {
    placeFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    stateStack[0].fiftyCount = 3;
    const uint64_t pawnKey = currentState->pawnKey;
    play("e1g1");
    EXPECT_EQ(board.squares[sq("f1")], WhiteRook);
    EXPECT_EQ(board.squares[sq("h1")], 0);
    EXPECT_EQ(board.squares[sq("g1")], WhiteKing);
    // White's two bits go, 15 less 1 and 4, which leaves 10 for Black's k and q.
    EXPECT_EQ(currentState->castleRights, 10);
    // Castling resets the count from 3 to 0, whereas the plain king move e1e2 in the next test
    // adds one.
    EXPECT_EQ(currentState->fiftyCount, 0);
    // The pawn key covers the kings and the castling rights as well as the pawns, so castling
    // changes it though no pawn moved. The rook's step from h1 to f1 leaves no trace in it.
    EXPECT_EQ(currentState->pawnKey, pawnKey ^ pieceSquareKey[WhiteKing][sq("e1")] ^
                                         pieceSquareKey[WhiteKing][sq("g1")] ^ castleKey[15] ^ castleKey[10]);
    play("e8c8");
    EXPECT_EQ(board.squares[sq("d8")], BlackRook);
    EXPECT_EQ(board.squares[sq("a8")], 0);
    EXPECT_EQ(currentState->castleRights, 0);
    expectIncrementalMatchesScratch("e8c8");
}

TEST_F(MakeMoveTest, MovesOnCornersClearTheirCastlingRights) {
    // The expected rights are written as 15 with the lost bits masked out: a1a8 leaves 3, h1h8
    // leaves 12, e1e2 leaves 10 and a1b1 leaves 11. Captures reset the fifty count to 0, the quiet
    // moves raise it to 1.
    struct Case {
        const char* move;
        int rightsAfter, fiftyAfter;
    } cases[] = {
        {"a1a8", 15 & ~4 & ~8, 0},  // a rook capture on a8 takes Black's q as well
        {"h1h8", 15 & ~1 & ~2, 0},
        {"e1e2", 15 & ~1 & ~4, 1},
        {"a1b1", 15 & ~4, 1},
    };
    for (const Case& c : cases) {
        placeFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
        play(c.move);
        EXPECT_EQ(currentState->castleRights, c.rightsAfter) << c.move;
        EXPECT_EQ(currentState->fiftyCount, c.fiftyAfter) << c.move;
    }
}

TEST_F(MakeMoveTest, PromotionCodesFollowTheSquareColour) {
    struct Case {
        const char* fen;
        const char* move;
        int code;
    } cases[] = {
        {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8b", WhiteLightBishop},
        {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b7b8b", WhiteDarkBishop},
        {"4k3/8/8/8/8/8/1p6/4K3 b - -", "b2b1b", BlackLightBishop},
        {"4k3/8/8/8/8/8/1p6/4K3 b - -", "b2a1b", BlackDarkBishop},
        {"4k3/8/8/8/8/8/1p6/N3K3 b - -", "b2a1r", BlackRook},
        {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b7b8n", WhiteKnight},
    };
    for (const Case& c : cases) {
        placeFen(c.fen);
        const Move m = play(c.move);
        const int to = moveTo(m);
        EXPECT_EQ(board.squares[to], c.code) << c.move;
        // No case starts with a piece of the promoted kind, so the bitboard must hold the target
        // square and nothing else.
        EXPECT_EQ(board.bitboards[c.code], squareBit(to)) << c.move;
        EXPECT_EQ(board.bitboards[WhitePawn] | board.bitboards[BlackPawn], 0u) << c.move;
        EXPECT_EQ(currentState->materialIndex & MaterialOverflow, 0u) << c.move;
        expectIncrementalMatchesScratch(c.move);
    }
}

TEST_F(MakeMoveTest, OverflowBitFollowsPieceCounts) {
    struct Case {
        const char* fen;
        const char* moves;
        bool overflowAfterPromotion, overflowAtEnd;
    } cases[] = {
        // A third knight; capturing one of the three brings the counts back.
        {"1r2k2r/P3P2B/8/8/8/8/8/NN2K3 w - -", "a7a8n b8a8", true, false},
        // Capturing a pawn never clears it.
        {"1r2k2r/P3P2B/8/8/8/8/8/NN2K3 w - -", "a7a8n e8e7", true, true},
        // Neither does a capture that leaves three knights.
        {"1r2k2r/P3P2B/8/8/8/8/8/NN2K3 w - -", "a7a8n h8h7", true, true},
        // Two dark-squared bishops of one side stay out of range.
        {"4k3/1P6/8/8/8/8/8/2B1K1Nr w - -", "b7b8b h1g1", true, true},
        // A light- and a dark-squared bishop are in range, two light ones are not.
        {"4k3/1P6/8/8/8/8/8/3BK3 w - -", "b7b8b", false, false},
        {"4k3/P7/8/8/8/8/8/3BK3 w - -", "a7a8b", true, true},
        // A third queen by promotion with capture.
        {"1r2k3/P7/8/8/8/8/8/QQ2K3 w - -", "a7b8q", true, true},
        {"1r2k3/P7/8/8/8/8/8/QQ2K3 w - -", "a7a8q b8a8", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.moves);
        placeFen(c.fen);
        // All the positions start within range, so an overflow bit seen later can only come from
        // the moves played.
        EXPECT_EQ(currentState->materialIndex & MaterialOverflow, 0u);
        std::istringstream in(c.moves);
        std::string text;
        in >> text;
        play(text.c_str());
        // The first move of each case is the promotion, so the flag is checked right after it and
        // again once the remaining moves are played. With a single move both checks see the same
        // state.
        EXPECT_EQ((currentState->materialIndex & MaterialOverflow) != 0, c.overflowAfterPromotion);
        while (in >> text) play(text.c_str());
        EXPECT_EQ((currentState->materialIndex & MaterialOverflow) != 0, c.overflowAtEnd);
        expectIncrementalMatchesScratch(c.moves);
    }
}

TEST_F(MakeMoveTest, SetUpFlagsOverflowAndComposesTheKey) {
    placeFen("4k3/8/8/8/8/8/8/NNN1K3 w - -");
    EXPECT_NE(currentState->materialIndex & MaterialOverflow, 0u);
    // The bit is added beside the ordinary sum rather than replacing it: under it the index still
    // counts three knights. This is what lets a later capture bring the index back into range.
    EXPECT_EQ(currentState->materialIndex & ~MaterialOverflow, 3 * MaterialIncrement[WhiteKnight]);

    placeFen("4k3/8/8/8/8/8/8/4K3 b - -");
    // With bare kings each fixed part of the key shows: a constant term, the side key because
    // Black is to move, and the entry for no castling rights, which is included too. The pawn key
    // below has neither the constant nor the side term.
    EXPECT_EQ(currentState->key, pieceSquareKey[0][0] ^ sideKey ^ castleKey[0] ^
                                     pieceSquareKey[WhiteKing][sq("e1")] ^ pieceSquareKey[BlackKing][sq("e8")]);
    EXPECT_EQ(currentState->pawnKey,
              castleKey[0] ^ pieceSquareKey[WhiteKing][sq("e1")] ^ pieceSquareKey[BlackKing][sq("e8")]);
    EXPECT_EQ(currentState->materialIndex, 0u);
    // Black's value is added, not subtracted, so the table entries already carry their sign.
    EXPECT_EQ(currentState->psqScore,
              PieceSquare[WhiteKing][sq("e1")] + PieceSquare[BlackKing][sq("e8")]);
    EXPECT_EQ(keyHistoryCount, 0);
    EXPECT_EQ(keyHistory[0], currentState->key);

    placeFen(Start);
    EXPECT_EQ(board.bitboards[WhiteLightBishop], squareBit(sq("f1")));
    EXPECT_EQ(board.bitboards[WhiteDarkBishop], squareBit(sq("c1")));
    EXPECT_EQ(currentState->castleRights, 15);
    EXPECT_EQ(currentState->move, 0);
    EXPECT_EQ(currentState->killers[0] | currentState->killers[1], 0);
}

TEST_F(MakeMoveTest, NullMoveKeepsAttackSetsAndFlipsTheSide) {
    // The black pawn on d4 could capture on e3, so the root key contains the e-file term that the
    // null move must remove.
    placeFen("4k3/8/8/8/3pP3/8/8/R2QK2B b - e3");
    PositionState& root = stateStack[0];
    // The values set on the root are arbitrary markers. Finding them in the next record proves
    // that they were carried over and not computed again.
    root.evaluation = 37;
    root.evalKey = root.key;
    root.attacks[0] = 0x1234;
    root.attacks[1] = 0x5678;
    root.whiteKingBlockers = 0x99;
    root.kingAttackers[1] = 3;
    root.passedPawns = squareBit(sq("d4"));
    // Fills the next record with a wrong value, so that the 0 expected later must have been
    // written by the null move.
    stateStack[1].evalKey = 0xDEAD;
    const Snapshot start = takeSnapshot();
    makeNullMove();
    const PositionState& n = *currentState;
    EXPECT_EQ(currentState, &stateStack[1]);
    EXPECT_EQ(n.side, White);
    // The score is seen from the side to move, so passing the turn negates it.
    EXPECT_EQ(n.evaluation, -37);
    EXPECT_EQ(n.evalKey, 0u);
    EXPECT_EQ(n.epSquare, 0);
    EXPECT_EQ(n.fiftyCount, 0);
    // A zero move marks that there is no previous move to answer.
    EXPECT_EQ(n.move, 0);
    EXPECT_EQ(n.key, root.key ^ sideKey ^ epKey[4]);
    EXPECT_EQ(n.attacks[0], 0x1234u);
    EXPECT_EQ(n.attacks[1], 0x5678u);
    EXPECT_EQ(n.whiteKingBlockers, 0x99u);
    EXPECT_EQ(n.kingAttackers[1], 3);
    EXPECT_EQ(n.passedPawns, squareBit(sq("d4")));
    EXPECT_EQ(n.pawnKey, root.pawnKey);
    EXPECT_EQ(n.materialIndex, root.materialIndex);
    EXPECT_EQ(n.psqScore, root.psqScore);
    // Only the squares of the rook, queen and bishop are compared, because the sets of other
    // squares carry no meaning.
    for (int s : {sq("a1"), sq("d1"), sq("h1")}) EXPECT_EQ(n.sliderAttacks[s], root.sliderAttacks[s]);
    EXPECT_EQ(keyHistory[keyHistoryCount], n.key);
    // A move after the null move keeps the records consistent.
    const Move m = play("d1d3");
    expectIncrementalMatchesScratch("d1d3 after null");
    // The queen move was made after the null move, so it has to be taken back first.
    unmakeMove<White>(m);
    unmakeNullMove();
    EXPECT_EQ(currentState, start.current);
    EXPECT_EQ(keyHistoryCount, start.keyHistoryCount);
    expectSameBoard(board, start.board);
}

TEST_F(MakeMoveTest, KeyHistoryStaysInBoundsAndFiftyCountSaturates) {
    placeFen("4k3/8/8/8/8/8/8/4K1N1 w - -");
    // Each entry holds its own index, so a key found after the move tells which old entry it was.
    for (int i = 0; i < KeyHistorySize; ++i) keyHistory[i] = i;
    // The newest key now fills the last slot, so the next move has no room to append and must
    // first shift older keys out.
    keyHistoryCount = KeyHistorySize - 1;
    // 255 is the ceiling: the quiet knight move would raise the count by one, but it has to stay
    // at 255.
    stateStack[0].fiftyCount = 255;
    play("g1f3");
    ASSERT_GE(keyHistoryCount, 1);
    ASSERT_LT(keyHistoryCount, KeyHistorySize);
    EXPECT_EQ(keyHistory[keyHistoryCount], currentState->key);
    // The newest keys before the move survive, in order, right below it.
    EXPECT_EQ(keyHistory[keyHistoryCount - 1], uint64_t(KeyHistorySize - 1));
    EXPECT_EQ(keyHistory[keyHistoryCount - 2], uint64_t(KeyHistorySize - 2));
    EXPECT_EQ(currentState->fiftyCount, 255);
    unmakeMove<White>(makeMoveCode(sq("g1"), sq("f3")));
    // Checked by content rather than by a saved index, because making room may have moved the keys
    // to lower slots that unmaking does not move back.
    EXPECT_EQ(keyHistory[keyHistoryCount], uint64_t(KeyHistorySize - 1));
}

}  // namespace
