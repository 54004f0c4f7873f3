// Pawn structure: whole entries of small positions worked out by hand, the
// passed/unopposed decision, shelter and storm, and the pawn hash probe.
#include <gtest/gtest.h>

#include "eval/packed_score.h"
#include "eval/pawns.h"
#include "eval_test_support.h"

namespace {

PawnEntry entryOf(const char* fen) {
    setPosition(fen);
    PawnEntry entry;
    evaluatePawns<false>(&entry);
    return entry;
}

}  // namespace

TEST(Pawns, InitialPositionIsNeutral) {
    PawnEntry e = entryOf(StartFen);
    EXPECT_EQ(e.key, currentState->pawnKey);
    EXPECT_EQ(e.structureScore, 0);
    EXPECT_EQ(e.whiteShelter, 0);
    EXPECT_EQ(e.blackShelter, 0);
    EXPECT_EQ(e.whiteDrawFactor, 0);
    EXPECT_EQ(e.blackDrawFactor, 0);
    EXPECT_EQ(e.whitePassedFiles | e.blackPassedFiles, 0);
    EXPECT_EQ(e.whiteLight, 6);
    EXPECT_EQ(e.whiteDark, 6);
    EXPECT_EQ(e.blackLight, 6);
    EXPECT_EQ(e.blackDark, 6);
}

TEST(Pawns, LoneOutsidePasser) {
    PawnEntry e = entryOf("4k3/8/8/P7/8/8/8/4K3 w - - 0 1");
    // Island, isolated open pawn, passed base and outside on rank 5, and the
    // king distances to a6: 4 x 24 for the Black king, -2 x 30 for the White one.
    EXPECT_EQ(e.structureScore, makeScore(-6 - 14 + 20 + 2, -2 - 16 + 25 + 5 + 36));
    EXPECT_EQ(e.whitePassedFiles, 1);
    EXPECT_EQ(e.whiteDrawFactor, 24);
    EXPECT_EQ(e.blackDrawFactor, 35);
    EXPECT_EQ(e.whiteDark, 1);
    EXPECT_EQ(e.whiteLight, 0);
    // No shelter on the king's files; the a5 pawn stands on the e1 king's diagonal.
    EXPECT_EQ(e.whiteShelter, 115 + 25 + 3);
    EXPECT_EQ(e.blackShelter, 115 + 25 + 4);
}

TEST(Pawns, SplitPawnsCountOnce) {
    PawnEntry e = entryOf("4k3/8/8/8/8/8/P1P5/4K3 w - - 0 1");
    // Two islands, two isolated passers, one split penalty (for c2), the
    // nearer king to the pawns is White's by 6.
    EXPECT_EQ(e.structureScore, makeScore(-12 - 14 - 14 - 4, -4 - 16 - 16 - 5 + 6));
    EXPECT_EQ(e.whitePassedFiles, 0b101);
}

TEST(Pawns, BackwardPawnAndSupportedPasser) {
    // d3 cannot be defended before reaching d4, which c5 attacks; e4 is a
    // passer defended by d3; c5 is an isolated pawn facing d3 from afar.
    PawnEntry e = entryOf("4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1");
    PackedScore white = makeScore(-6 - 13 + 10, -2 - 13 + 10 + 2 * 9 - 24);
    PackedScore black = makeScore(-6 - 14 + 5, -2 - 16 + 5);
    EXPECT_EQ(e.structureScore, white - black);
    EXPECT_EQ(e.whitePassedFiles, 1 << 4);
    EXPECT_EQ(e.blackPassedFiles, 0);
}

TEST(Pawns, PassedOrUnopposed) {
    struct Case {
        const char* fen;
        int whitePassed, blackPassed;
    } cases[] = {
        // Two stoppers on the squares e5 attacks, one defender: unopposed.
        {"4k3/8/3p1p2/4P3/3P4/8/8/4K3 w - - 0 1", 0, 0},
        // Two defenders against two stoppers: passed.
        {"4k3/8/3p1p2/4P3/3P1P2/8/8/4K3 w - - 0 1", 1 << 4, 0},
        // A stopper that is not on an attacked square: unopposed.
        {"4k3/3p4/8/4P3/8/8/8/4K3 w - - 0 1", 0, 0},
        // A pawn beside it on the same rank does not stop it.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 1 << 4, 1 << 3},
        // Only the front pawn of doubled passers is scored.
        {"4k3/8/8/8/8/7p/7p/4K3 w - - 0 1", 0, 1 << 7},
    };
    for (const Case& c : cases) {
        PawnEntry e = entryOf(c.fen);
        EXPECT_EQ(e.whitePassedFiles, c.whitePassed) << c.fen;
        EXPECT_EQ(e.blackPassedFiles, c.blackPassed) << c.fen;
    }
}

TEST(Pawns, ShelterAndStorm) {
    PawnEntry e = entryOf("6k1/8/8/8/8/6pP/5PP1/6K1 w - - 0 1");
    // White: h3 one step out (5); storm g3 blocked by g2 is halved (50 -> 25),
    // none on the h- and f-files (5 + 10); f2 shelters the long diagonal.
    EXPECT_EQ(e.whiteShelter, 5 + 5 + 25 + 10);
    // Black: no pawn on the f- and h-files in front of the king, g3 far
    // advanced, nothing on the diagonal g8-a2.
    EXPECT_EQ(e.blackShelter, 30 + 55 + 30 + 8);
}

TEST(Pawns, NoPawnsLeavesOnlyCastlingRights) {
    EXPECT_EQ(entryOf("r3k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1").structureScore, makeScore(5, 0));
    PawnEntry e = entryOf("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(e.structureScore, 0);
    EXPECT_EQ(e.whiteDrawFactor, 35);
    EXPECT_EQ(e.blackDrawFactor, 35);
}

TEST(Pawns, ProbeFillsTheSlotOnceAndOverwritesOnAMiss) {
    setPosition("4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1");
    PawnEntry* slot = pawnSlot(currentState->pawnKey);
    slot->key = currentState->pawnKey ^ 1;  // another configuration in the slot
    PawnEntry* entry = probePawnEntry<false>();
    EXPECT_EQ(entry, slot);
    EXPECT_EQ(entry->key, currentState->pawnKey);
    PackedScore computed = entry->structureScore;
    entry->structureScore = 777;  // a hit returns the stored entry untouched
    EXPECT_EQ(probePawnEntry<false>()->structureScore, 777);
    entry->structureScore = computed;
}
