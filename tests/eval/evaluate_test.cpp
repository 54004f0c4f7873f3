// The evaluation driver: colour symmetry, agreement of the two bit-count builds,
// the attack and blocker sets against a slow computation, the final scaling
// steps, the gain table and the "eval" command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/make_move.h"
#include "board/movegen.h"
#include "eval/pawns.h"
#include "eval_test_support.h"
#include "platform/cpu.h"
#include "tests/support/engine_process.h"

namespace {

// Evaluates positions and compares the results by value: against the colour-mirrored position, the
// other bit-count build, a slow ray walk, the cache and fixed expectations. EvalFields is a
// snapshot of the fields that matter, taken from the current record so that it outlives the next
// position. The tests share the global board, currentState and evaluation cache. A record whose
// evalKey matches its position is not evaluated again, so a test that wants a new computation has
// to change evalKey, and clear the cache too if a stored result must not answer.
struct EvalFields {
    int evaluation;
    Bitboard attacks[2], pawnAttacks[2], passedPawns, blackKingBlockers, whiteKingBlockers, threatened;
    int kingAttackers[2];
};

// Filled by position, so the order must follow the struct: the two blocker sets have the same
// type, and swapping them would still compile.
EvalFields fieldsOf(const PositionState* st) {
    return {st->evaluation,
            {st->attacks[0], st->attacks[1]},
            {st->pawnAttacks[0], st->pawnAttacks[1]},
            st->passedPawns,
            st->blackKingBlockers,
            st->whiteKingBlockers,
            st->threatened,
            {st->kingAttackers[0], st->kingAttackers[1]}};
}

void expectSameFields(const EvalFields& a, const EvalFields& b, const std::string& what) {
    EXPECT_EQ(a.evaluation, b.evaluation) << what;
    // Arrays are compared element by element, since == on them would compare addresses.
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(a.attacks[c], b.attacks[c]) << what;
        EXPECT_EQ(a.pawnAttacks[c], b.pawnAttacks[c]) << what;
        EXPECT_EQ(a.kingAttackers[c], b.kingAttackers[c]) << what;
    }
    EXPECT_EQ(a.passedPawns, b.passedPawns) << what;
    EXPECT_EQ(a.blackKingBlockers, b.blackKingBlockers) << what;
    EXPECT_EQ(a.whiteKingBlockers, b.whiteKingBlockers) << what;
    EXPECT_EQ(a.threatened, b.threatened) << what;
}

// The same fields as seen in the colour-mirrored position.
EvalFields mirrored(const EvalFields& f) {
    // The score is copied unchanged: it is seen from the side to move, and mirroring swaps that
    // side as well.
    EvalFields m = f;
    for (int c = 0; c < 2; ++c) {
        // flipBoard reverses the bytes, one per rank, so a2 (bit 8) becomes a7 (bit 48). The
        // colour index is swapped as well, because White's set turns into Black's.
        m.attacks[c] = flipBoard(f.attacks[c ^ 1]);
        m.pawnAttacks[c] = flipBoard(f.pawnAttacks[c ^ 1]);
        m.kingAttackers[c] = f.kingAttackers[c ^ 1];
    }
    // One set without a colour index, so flipping is all it needs; the blocker sets below also
    // trade places.
    m.passedPawns = flipBoard(f.passedPawns);
    m.blackKingBlockers = flipBoard(f.whiteKingBlockers);
    m.whiteKingBlockers = flipBoard(f.blackKingBlockers);
    m.threatened = flipBoard(f.threatened);
    return m;
}

// ---- Slow reference of the attack and blocker sets, by walking rays. ----

constexpr int Steps[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Has to be asked before makeSquare, as a file outside 0 to 7 does not name a square of that rank.
bool onBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// Squares attacked by the piece on s along the rays first..last of Steps.
Bitboard rayAttacks(int s, int first, int last, int maxSteps) {
    Bitboard result = 0;
    // The first four directions of Steps are the diagonals and the last four the straight lines,
    // so 0..3, 4..7 and 0..7 select bishop, rook and queen movement.
    for (int d = first; d <= last; ++d)
        for (int f = fileOf(s) + Steps[d][0], r = rankOf(s) + Steps[d][1], n = 0; onBoard(f, r) && n < maxSteps;
             f += Steps[d][0], r += Steps[d][1], ++n) {
            // The square is added before the test for a piece, so the first occupied square
            // belongs to the attack set whichever colour stands there: guarded men count as
            // attacked.
            result |= squareBit(makeSquare(f, r));
            if (board.squares[makeSquare(f, r)]) break;
        }
    return result;
}

Bitboard slowAttacks(int colour) {
    Bitboard result = 0;
    for (int s = 0; s < 64; ++s) {
        int p = board.squares[s];
        // 0 is an empty square, and the lowest bit of a piece code is its colour. The ranges below
        // therefore cover codes of both colours.
        if (!p || (p & 1) != colour) continue;
        if (p < 4) {
            // Just the two capture squares count, occupied or not; the pawn's forward moves attack
            // nothing.
            int r = rankOf(s) + (colour == White ? 1 : -1);
            for (int df : {-1, 1})
                if (onBoard(fileOf(s) + df, r)) result |= squareBit(makeSquare(fileOf(s) + df, r));
        } else if (p < 6) {
            // Of the 16 combinations the 8 with equal distances are diagonal steps; the rest are
            // the knight's jumps.
            for (int df : {-2, -1, 1, 2})
                for (int dr : {-2, -1, 1, 2})
                    if ((df * df != dr * dr) && onBoard(fileOf(s) + df, rankOf(s) + dr))
                        result |= squareBit(makeSquare(fileOf(s) + df, rankOf(s) + dr));
        } else if (p < 10) {
            // Codes 6 to 9 are two pairs of bishop codes that move alike.
            result |= rayAttacks(s, 0, 3, 8);
        } else if (p < 12) {
            result |= rayAttacks(s, 4, 7, 8);
        } else {
            // A limit of 8 does not shorten a ray, which has at most 7 squares; the limit of 1
            // turns queen movement into king movement.
            result |= rayAttacks(s, 0, 7, p < 14 ? 8 : 1);
        }
    }
    return result;
}

// Pieces standing alone between the king of `colour` and an enemy slider that moves along that line.
Bitboard slowBlockers(int colour) {
    int k = kingSquare(colour);
    Bitboard result = 0;
    for (int d = 0; d < 8; ++d) {
        // Holds the first piece met on this line and starts empty for each direction.
        Bitboard seen = 0;
        for (int f = fileOf(k) + Steps[d][0], r = rankOf(k) + Steps[d][1]; onBoard(f, r);
             f += Steps[d][0], r += Steps[d][1]) {
            int s = makeSquare(f, r), p = board.squares[s];
            if (!p) continue;
            if (seen) {
                // Codes 6 to 13 are the sliders. Queens (12 and up) fit any direction; otherwise a
                // diagonal needs a bishop and a straight line a rook. A rook, code 10 or 11, on
                // direction 2 gives true == false and does not count.
                bool slides = (p & 1) != colour && p >= 6 && p < 14 && (p >= 12 || (d < 4) == (p < 10));
                // The colour of the piece between is not tested, so the slider's own men count as
                // blockers too.
                if (slides) result |= seen;
                // The second piece settles the line: anything behind it is shielded by two men.
                break;
            }
            seen = squareBit(s);
        }
    }
    return result;
}

// Reads both the record and the board, so the record must hold the evaluation of the position now
// on the board.
void expectReferenceSets(const std::string& what) {
    const PositionState* st = currentState;
    EXPECT_EQ(st->attacks[White], slowAttacks(White)) << what;
    EXPECT_EQ(st->attacks[Black], slowAttacks(Black)) << what;
    EXPECT_EQ(st->whiteKingBlockers, slowBlockers(White)) << what;
    EXPECT_EQ(st->blackKingBlockers, slowBlockers(Black)) << what;
}

// The FEN sets plus positions that reach the rarer terms: heavy pieces on the
// seventh and sixth ranks, outposts, rooks behind passers, queen races, pins.
std::vector<std::string> evaluationFens() {
    std::vector<std::string> fens = variedFens();
    for (const char* fen : {
             "6k1/RQ3ppp/8/8/8/8/5PPP/6K1 w - - 0 1",
             "r5k1/5ppp/1pN5/1Pp5/2P5/r7/5PPP/6K1 b - - 0 1",
             "6k1/5ppp/8/8/8/r7/5PPP/6K1 b - - 0 1",
             "8/5k2/8/1P6/8/8/1r6/1R4K1 w - - 0 1",
             "8/6k1/8/1P6/8/8/6K1/3Q4 b - - 0 1",
             "8/8/4k3/8/2PP4/8/r7/4K2R w K - 0 1",
             "r1bq1rk1/pp3ppp/2n1p3/2ppP3/3P4/2PB1N2/P4PPP/R2QK2R w KQ - 0 10",
             "2r3k1/1q3pp1/p2p1n1p/1p1Pp3/4P1b1/1PN1BN2/P1Q2PPP/2R3K1 w - - 0 1",
             "4k3/4r3/8/8/4B3/2n5/4R3/4K3 b - - 0 1",
         })
        fens.push_back(fen);
    return fens;
}

// Undoes the side-to-move view of the stored score.
int whiteEvaluation() { return currentState->side == White ? currentState->evaluation : -currentState->evaluation; }

}  // namespace

TEST(Evaluate, MirroredPositionGivesTheSameScoreAndMirroredSets) {
    for (const std::string& fen : evaluationFens()) {
        setPosition(fen);
        evaluateFresh();
        // Has to be copied before the next setPosition, which replaces the evaluated position.
        EvalFields original = fieldsOf(currentState);
        std::string mirror = mirrorFen(fen);
        setPosition(mirror);
        evaluateFresh();
        expectSameFields(fieldsOf(currentState), mirrored(original), fen + " / " + mirror);
    }
}

TEST(Evaluate, BothBitCountBuildsAgree) {
    // The hardware build executes the instruction itself and would crash on a processor without
    // it.
    if (!detectHardwarePopCount()) GTEST_SKIP() << "no population-count instruction";
    for (const std::string& fen : evaluationFens()) {
        setPosition(fen);
        clearEvalCache();
        currentState->evalKey = 0;
        evaluateWith<false>();
        EvalFields software = fieldsOf(currentState);
        // Without both resets the second build would be answered from the record or the cache, and
        // the first result would be compared with itself.
        clearEvalCache();
        currentState->evalKey = 0;
        evaluateWith<true>();
        expectSameFields(fieldsOf(currentState), software, fen);

        PawnEntry a, b;
        evaluatePawns<false>(&a);
        evaluatePawns<true>(&b);
        // memcmp takes in the whole entry, padding included, so both builds have to leave
        // identical bytes.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << fen;
    }
}

TEST(Evaluate, AttackAndBlockerSetsMatchASlowComputation) {
    for (const std::string& fen : evaluationFens()) {
        setPosition(fen);
        evaluateFresh();
        expectReferenceSets(fen);
    }
    // Also through make-move, two plies deep from the perft positions.
    std::vector<std::string> perft = readFenFile("perft.epd", 6);
    for (const std::string& fen : perft) {
        setPosition(fen);
        Move moves[LegalMoveCapacity];
        int n = listLegalMoves(moves);
        for (int i = 0; i < n; ++i) {
            makeMoveAnySide(moves[i]);
            Move replies[LegalMoveCapacity];
            int m = listLegalMoves(replies);
            // No evaluate() comes before this check: it relies on listLegalMoves leaving the sets
            // of the present position in the record.
            expectReferenceSets(fen + " after a first move");
            for (int j = 0; j < m; ++j) {
                makeMoveAnySide(replies[j]);
                // No replies are listed at this depth, so the evaluation has to be asked for.
                evaluate();
                expectReferenceSets(fen + " after two moves");
                // Moves are taken back in reverse order, the reply before the first move, so that
                // moves and replies stay valid for the loops.
                unmakeMoveAnySide(replies[j]);
            }
            unmakeMoveAnySide(moves[i]);
        }
    }
}

TEST(Evaluate, InitialPositionIsBalancedAndQuiet) {
    for (const char* fen : {StartFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
        setPosition(fen);
        evaluateFresh();
        // Exactly 0 with either side to move, so the move itself earns no bonus here.
        EXPECT_EQ(currentState->evaluation, 0) << fen;
        EXPECT_EQ(currentState->kingAttackers[0], 0);
        EXPECT_EQ(currentState->kingAttackers[1], 0);
        EXPECT_EQ(currentState->passedPawns, 0u);
        EXPECT_EQ(currentState->threatened, 0u);
        EXPECT_EQ(currentState->whiteKingBlockers | currentState->blackKingBlockers, 0u);
    }
}

TEST(Evaluate, SecondCallOnTheSameRecordDoesNothing) {
    setPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    evaluate();
    int16_t computed = currentState->evaluation;
    // A value and an empty attack set that the evaluation would not produce here: if they survive,
    // the second call returned early.
    currentState->evaluation = 1234;
    currentState->attacks[White] = 0;
    evaluate();
    EXPECT_EQ(currentState->evaluation, 1234);
    EXPECT_EQ(currentState->attacks[White], 0u);
    // A key that no longer matches makes evaluate() fill the record again.
    currentState->evalKey = 0;
    evaluate();
    EXPECT_EQ(currentState->evaluation, computed);
}

TEST(Evaluate, FiftyMoveCountDampsTheBlendedScore) {
    // Pawns on every file for both sides: no draw factor; White a knight up, scale 15.
    const char* fen = "rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    setPosition(fen);
    evaluateFresh();
    int fresh = currentState->evaluation;
    // The score must be large enough for the factor to show after integer division.
    ASSERT_GT(fresh, 100);
    currentState->fiftyCount = 50;
    evaluateFresh();
    EXPECT_EQ(currentState->evaluation, fresh);
    currentState->fiftyCount = 100;
    evaluateFresh();
    // The three counts fit a factor of 64 - (count - 50) over 64: 64 at 50 and 14 at 100, so a
    // score of 320 would drop to 70. At 200 it would be negative and has to be held at 0.
    EXPECT_EQ(currentState->evaluation, fresh * 14 / 64);
    currentState->fiftyCount = 200;  // far past the limit: no sign flip
    evaluateFresh();
    EXPECT_EQ(currentState->evaluation, 0);
}

// A position evaluated again, on another record or reached by another move
// order, gets every field from the cache as a fresh evaluation gives it; past
// 50 plies of the fifty-move count the cache is passed by.
TEST(Evaluate, CachedResultsAreThoseOfAFreshEvaluation) {
    for (const std::string& fen : evaluationFens()) {
        setPosition(fen);
        evaluateFresh();
        const EvalFields fresh = fieldsOf(currentState);
        // Resets the record but keeps the cache, which evaluateFresh has just filled for this
        // position.
        currentState->evalKey = 0;
        evaluate();
        expectSameFields(fieldsOf(currentState), fresh, fen + " from the cache");
    }

    const char* orders[2][4] = {{"g1f3", "g8f6", "b1c3", "b8c6"}, {"b1c3", "b8c6", "g1f3", "g8f6"}};
    EvalFields reached[2];
    setPosition(StartFen);
    // Cleared once, before both orders, so that the final position of the second order meets the
    // entry stored by the first. The positions on the way differ.
    clearEvalCache();
    for (int o = 0; o < 2; ++o) {
        setPosition(StartFen);
        for (const char* text : orders[o]) {
            makeMoveAnySide(textToMove(text));
            evaluate();
        }
        reached[o] = fieldsOf(currentState);
    }
    // The board still holds the end of the second order, which is the same position as that of the
    // first.
    evaluateFresh();
    expectSameFields(reached[0], fieldsOf(currentState), "first move order");
    expectSameFields(reached[1], fieldsOf(currentState), "second move order");

    const char* fen = "rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";  // a knight up
    setPosition(fen);
    evaluateFresh();
    const int early = currentState->evaluation;
    currentState->fiftyCount = 100;
    // The cache still holds the undamped score stored at count 0; returning it here would give
    // early instead of early * 14 / 64.
    currentState->evalKey = 0;
    evaluate();
    EXPECT_EQ(currentState->evaluation, early * 14 / 64);
}

TEST(Evaluate, OutOfTableMaterialIsCountedWithoutScaling) {
    // Three White queens: the index overflows, and neither the fifty-move
    // factor nor anything else damps the counted score.
    setPosition("k7/8/8/8/8/8/8/1QQQK3 w - - 0 1");
    // The table has room for at most two queens a side; without the overflow mark the test would
    // check the ordinary path.
    ASSERT_NE(currentState->materialIndex & MaterialOverflow, 0u);
    evaluateFresh();
    int fresh = currentState->evaluation;
    EXPECT_GT(fresh, 3 * 1000);
    currentState->fiftyCount = 90;
    evaluateFresh();
    // At a count of 90 a damped score would be clearly smaller, so equality shows that no factor
    // was applied.
    EXPECT_EQ(currentState->evaluation, fresh);
    setPosition(mirrorFen("k7/8/8/8/8/8/8/1QQQK3 w - - 0 1"));
    evaluateFresh();
    // Equal and not negated, because mirroring also gives Black the move.
    EXPECT_EQ(currentState->evaluation, fresh);
}

TEST(Evaluate, ScaleZeroGivesADrawScore) {
    // No mating material: the scale is 0, whatever the piece terms say.
    for (const char* fen : {"8/8/8/3k4/8/3NK3/8/8 w - - 0 1", "8/8/8/3k4/8/3NK3/8/8 b - - 0 1",
                            "8/8/8/3k4/8/3BK3/8/8 b - - 0 1", "8/8/3nn3/4k3/8/8/8/K7 w - - 0 1"}) {
        setPosition(fen);
        evaluateFresh();
        // Covers a lone knight and a lone bishop, the stronger and the weaker side to move, and
        // two knights against a bare king.
        EXPECT_EQ(currentState->evaluation, 0) << fen;
    }
}

TEST(Evaluate, GainTableLearnsFromQuietMovesOnly) {
    // Castling counts as quiet, while capture, en passant and promotion must leave the entry
    // untouched.
    struct Case {
        const char* fen;
        const char* move;
        bool updates;
    } cases[] = {
        {StartFen, "g1f3", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", false},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", false},
    };
    for (const Case& c : cases) {
        // The two extremes force both branches: -30000 lies below any gain here and is raised to
        // it, 30000 lies above and is lowered by one to 29999.
        for (int old : {-30000, 30000}) {
            setPosition(c.fen);
            // The gain is the difference of two evaluations, so the position before the move needs
            // its own first.
            evaluate();
            Move move = textToMove(c.move);
            ASSERT_NE(move, 0) << c.move;
            // Read before the move is made, while the piece still stands on its starting square.
            int piece = board.squares[moveFrom(move)];
            gainTable[piece][move & 0xFFF] = static_cast<int16_t>(old);
            makeMoveAnySide(move);
            currentState->evalKey = 0;  // the record still holds the previous round's evaluation
            evaluate();
            // Each score is seen from its own side to move, so the mover's change is -after -
            // before. With 20 before and -35 for the opponent after, the mover went from 20 to 35:
            // -(20 - 35) = 15.
            int gain = -(stateStack[0].evaluation + currentState->evaluation);
            int expected = !c.updates ? old : (old <= gain ? gain : old - 1);
            EXPECT_EQ(gainTable[piece][move & 0xFFF], expected) << c.fen << " " << c.move;
            // Restores the board before the next round.
            unmakeMoveAnySide(move);
        }
    }
}

TEST(EvalCommand, ReportsScoreAndMaterialEntry) {
    // The command is tested in a separate engine process, whose output is matched with a score
    // computed in this one.
    EngineProcess engine;
    for (const char* line : {"position fen k7/8/8/8/8/8/8/1QQQK3 w - - 0 1", "eval", "position startpos moves e2e4",
                             "eval", "quit"})
        engine.send(line);
    // Reading up to the end of the output needs the final "quit", which ends the engine.
    const std::string output = engine.readToEnd();

    setPosition("k7/8/8/8/8/8/8/1QQQK3 w - - 0 1");
    evaluateFresh();
    // The expected line is in White's view, hence whiteEvaluation instead of the stored score.
    std::string counted = "Evaluation: " + std::to_string(whiteEvaluation()) + "\n";
    EXPECT_NE(output.find(counted + "Material entry: none"), std::string::npos) << output;
    // A pawn move leaves the material complete, so this is the entry of the starting material.
    EXPECT_NE(output.find("\nMaterial entry: phase 32, white scale 15, black scale 15\n"), std::string::npos)
        << output;
}
