// The five generators: what each emits and leaves out, the ordering scores,
// the check generator against made moves, and the colour twins as mirrors.
#include <map>

#include "board/legality.h"
#include "movegen_test_helpers.h"

using namespace movegen_test;

namespace {

MoveWord list[1024];

MoveWord* captures(Bitboard targets) {
    currentState->targets = targets;
    return currentState->side == White ? generateCaptures<White>(list) : generateCaptures<Black>(list);
}
MoveWord* quiets() { return currentState->side == White ? generateQuietMoves<White>(list) : generateQuietMoves<Black>(list); }
MoveWord* gainQuiets() {
    return currentState->side == White ? generateGainQuiets<White>(list) : generateGainQuiets<Black>(list);
}
MoveWord* checks(Bitboard targets) {
    currentState->targets = targets;
    return currentState->side == White ? generateChecks<White>(list) : generateChecks<Black>(list);
}
MoveWord* evasions(Bitboard targets) {
    currentState->targets = targets;
    return currentState->side == White ? generateEvasions<White>(list) : generateEvasions<Black>(list);
}
Bitboard enemyPieces() { return board.bitboards[currentState->side ^ 1]; }
bool inCheck() { return currentState->attacks[currentState->side ^ 1] & board.bitboards[WhiteKing + currentState->side]; }

std::vector<std::string> texts(const MoveWord* words) {
    std::vector<std::string> result;
    for (Move m : movesOf(words)) result.push_back(text(m));
    return result;
}
using Texts = std::vector<std::string>;

TEST(Captures, PromotionsByPushAndCaptureWithTheirScores) {
    // Queen by push onto an empty square, queen and checking knight by capture.
    setPosition("5r2/4P2k/8/8/8/8/8/4K3 w - - 0 1");
    MoveWord* end = captures(enemyPieces());
    EXPECT_EQ(texts(list), (Texts{"e7e8q", "e7f8q", "e7f8n"}));
    EXPECT_EQ(*end, 0u);
    EXPECT_EQ(list[0] >> 16, (33u << 8));
    EXPECT_EQ(scoreByte(list[1]), 33 | 24);
    EXPECT_EQ(list[2] & 0xFFFF0000u, static_cast<uint32_t>(captureScore[WhitePawn][BlackRook]));

    // Capture-promotion onto a rook, a queen, a knight; no rook, bishop or quiet knight promotion.
    setPosition("rnq1k2n/1P4P1/8/8/8/8/8/4K3 w - - 0 1");
    captures(enemyPieces());
    EXPECT_EQ(scoreByte(wordOf(list, move("b7a8q"))), 57);
    EXPECT_EQ(scoreByte(wordOf(list, move("b7c8q"))), 33);
    EXPECT_EQ(scoreByte(wordOf(list, move("g7h8q"))), 49);
    EXPECT_EQ(scoreByte(wordOf(list, move("g7g8q"))), 33);
    for (Move m : movesOf(list)) EXPECT_EQ(m & 0xF000, PromoteQueen) << text(m);
    EXPECT_EQ(movesOf(list).size(), 4u);

    // A checking knight promotion by push scores 0.
    setPosition("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1");
    captures(enemyPieces());
    EXPECT_EQ(texts(list), (Texts{"e7e8q", "e7e8n"}));
    EXPECT_EQ(list[1], move("e7e8n"));
}

TEST(Captures, KingTakesOnlyUndefendedPiecesAndTargetsLimitTheRest) {
    setPosition("3rk3/8/8/8/8/8/3r4/4Kn2 w - - 0 1");
    captures(enemyPieces());
    EXPECT_EQ(texts(list), (Texts{"e1f1"}));
    EXPECT_EQ(scoreByte(list[0]), 2 * 8 | 7);

    // Only pieces on targets are taken; en passant and promotions ignore targets.
    setPosition("3qk3/1P6/8/3pP3/1N6/8/8/4K3 w - d6 0 1");
    captures(squareBit(makeSquare(3, 7)));  // d8 only
    EXPECT_EQ(texts(list), (Texts{"e5d6", "b7b8q"}));
    captures(0);
    EXPECT_EQ(texts(list), (Texts{"e5d6", "b7b8q"}));
    captures(enemyPieces());
    EXPECT_EQ(texts(list), (Texts{"e5d6", "b7b8q", "b4d5"}));
}

TEST(QuietMoves, CastlingNeedsRightsEmptySquaresAndAnUnattackedPath) {
    struct Case {
        const char* fen;
        bool kingSide, queenSide;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", false, false},  // in check
        {"r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1", false, true},       // f1 attacked
        {"r3k1r1/8/8/8/8/8/8/R3K2R w KQq - 0 1", false, true},      // g1 attacked
        {"3rk2r/8/8/8/8/8/8/R3K2R w KQk - 0 1", true, false},       // d1 attacked
        {"2r1k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1", true, false},      // c1 attacked
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1", true, true},       // b1 attacked: allowed
        {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", false, false},   // b1, g1 occupied
        {"r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1", true, false},         // no Q right
        {"r3k2r/8/8/8/8/8/8/R3K2R b Qk - 0 1", true, false},        // Black: k right only
        {"r3k2r/8/8/8/8/8/8/1R2K2R b kq - 0 1", true, true},        // b8 attacked: allowed
        {"r3k2r/8/8/8/8/8/8/3RK2R b kq - 0 1", true, false},        // d8 attacked
    };
    for (const Case& c : cases) {
        setPosition(c.fen);
        const bool black = currentState->side == Black;
        const Move kingSide = move(black ? "e8g8" : "e1g1"), queenSide = move(black ? "e8c8" : "e1c1");
        ASSERT_TRUE(isCastle(kingSide) && isCastle(queenSide));
        quiets();
        EXPECT_EQ(wordOf(list, kingSide) != 0, c.kingSide) << c.fen;
        EXPECT_EQ(wordOf(list, queenSide) != 0, c.queenSide) << c.fen;
        // A stored castling move passes the validity test under the same rules.
        const bool kingValid = black ? isValidMove<Black>(kingSide) : isValidMove<White>(kingSide);
        const bool queenValid = black ? isValidMove<Black>(queenSide) : isValidMove<White>(queenSide);
        EXPECT_EQ(kingValid, c.kingSide) << c.fen;
        EXPECT_EQ(queenValid, c.queenSide) << c.fen;
    }
}

TEST(QuietMoves, OrderAndHistoryScores) {
    setPosition("4k3/8/8/8/8/8/4P3/4K1N1 w - - 0 1");
    historyTable[WhiteKnight][makeSquare(5, 2)] = 0x0102;  // one success in two tries: ratio 128
    quiets();
    // Double push before the single push, then knights, then the king.
    EXPECT_EQ(texts(list), (Texts{"e2e4", "e2e3", "g1f3", "g1h3", "e1d1", "e1f1", "e1d2", "e1f2"}));
    EXPECT_EQ(wordOf(list, move("g1f3")) >> 16, 128u);
    EXPECT_EQ(wordOf(list, move("g1h3")) >> 16, 0u);
    clearOrderingTables();
}

TEST(QuietMoves, EndWithTheOtherPromotionPieces) {
    // d8 by push (a knight there checks e6: a capture-generator move) and c8 by capture.
    setPosition("2n5/3P4/4k3/8/8/8/8/4K3 w - - 0 1");
    captures(enemyPieces());
    EXPECT_EQ(texts(list), (Texts{"d7d8q", "d7d8n", "d7c8q"}));
    MoveWord* end = quiets();
    const Texts promotions{"d7d8r", "d7d8b", "d7c8n", "d7c8r", "d7c8b"};
    Texts got = texts(list);
    ASSERT_GT(got.size(), promotions.size());
    EXPECT_EQ(Texts(got.end() - 5, got.end()), promotions);
    for (MoveWord* w = end - 5; w != end; ++w) EXPECT_EQ(*w >> 16, 0xFFFFu) << text(static_cast<Move>(*w));
    EXPECT_EQ(wordOf(list, move("d7d8b")) & 0xF000, PromoteDarkBishop);
    EXPECT_EQ(wordOf(list, move("d7c8b")) & 0xF000, PromoteLightBishop);

    // None past a blocked pawn; the gain generator has none of them.
    setPosition("3k4/3P4/8/8/8/8/8/4K3 w - - 0 1");
    quiets();
    for (Move m : movesOf(list)) EXPECT_FALSE(isPromotion(m)) << text(m);
    setPosition("2n5/3P4/4k3/8/8/8/8/4K3 w - - 0 1");
    currentState->gainThreshold = -32768;
    gainQuiets();
    for (Move m : movesOf(list)) EXPECT_FALSE(isPromotion(m)) << text(m);
}

TEST(GainQuiets, OnlyMovesReachingTheThresholdScoredByGain) {
    setPosition("4k3/8/8/8/8/8/4P3/R3K1N1 w Q - 0 1");
    gainTable[WhitePawn][move("e2e4") & 0xFFF] = 10;
    gainTable[WhiteKnight][move("g1f3") & 0xFFF] = 50;
    gainTable[WhiteKing][move("e1c1") & 0xFFF] = -3;  // castling uses the king's move
    currentState->gainThreshold = 10;
    gainQuiets();
    EXPECT_EQ(texts(list), (Texts{"e2e4", "g1f3"}));
    EXPECT_EQ(list[0] >> 16, 10u + 16384u);
    EXPECT_EQ(list[1] >> 16, 50u + 16384u);

    currentState->gainThreshold = -3;
    gainQuiets();
    MoveWord gains[256];
    std::copy(list, list + 256, gains);
    quiets();
    EXPECT_EQ(movesOf(gains), movesOf(list));  // everything, in the quiet generator's order
    EXPECT_EQ(wordOf(gains, move("e1c1")) >> 16, 16381u);
    clearGainTable();
}

TEST(Evasions, KingMovesBlocksAndCapturesByCase) {
    enum Targets { All, None, Enemy };
    struct Case {
        const char* fen;
        Targets targets;
        Texts expected;
    };
    const Case cases[] = {
        // The step away from a rook along its rank is still attacked.
        {"8/8/8/8/8/8/8/r3K2k w - - 0 1", All, {"e1d2", "e1e2", "e1f2"}},
        // Double check: king moves only, though the knight could take the rook.
        {"4k3/8/8/8/8/5nN1/8/R3K2r w - - 0 1", All, {"e1e2", "e1f2"}},
        // Against a distant rook with captures only, just the promotion that blocks.
        {"r6K/2P5/8/8/8/8/8/k7 w - - 0 1", None, {"c7c8q"}},
        // With quiet evasions asked for, the other promotion pieces too.
        {"r6K/2P5/8/8/8/8/8/k7 w - - 0 1", All, {"h8g7", "h8h7", "c7c8q", "c7c8r", "c7c8b", "c7c8n"}},
        // A capture of the checker on the last rank is a queen promotion, whatever the targets.
        {"1r2k3/P7/8/8/8/8/8/1K6 w - - 0 1", All,
         {"a7b8q", "b1a1", "b1c1", "b1a2", "b1c2", "a7b8r", "a7b8b", "a7b8n"}},
        {"1r2k3/P7/8/8/8/8/8/1K6 w - - 0 1", Enemy, {"a7b8q"}},
        // The checking pawn taken en passant or by the king.
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", All,
         {"e4d3", "c5b4", "c5c4", "c5d4", "c5b5", "c5d5", "c5b6", "c5c6", "c5d6"}},
        // A bishop check: pawn capture, king off the line, single and double pushes, knights.
        {"4k3/7N/5b2/6P1/4P1N1/8/1KPP4/8 w - - 0 1", All,
         {"g5f6", "b2b1", "b2c1", "b2a2", "b2a3", "b2b3", "c2c3", "e4e5", "d2d4", "g4e5", "g4f6", "h7f6"}},
        {"4k3/7N/5b2/6P1/4P1N1/8/1KPP4/8 w - - 0 1", Enemy, {"g5f6", "g4f6", "h7f6"}},
    };
    for (const Case& c : cases) {
        setPosition(c.fen);
        ASSERT_TRUE(inCheck()) << c.fen;
        evasions(c.targets == All ? ~Bitboard(0) : c.targets == None ? 0 : enemyPieces());
        Texts got = texts(list), want = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.fen;
    }
}

// generateChecks against the truth: every pseudo-legal move that leaves the
// enemy king attacked, except the kinds it leaves out by design.
TEST(Checks, MatchMadeMovesThatGiveCheck) {
    const std::vector<PerftCase> suite = perftSuite();
    int compared = 0;
    for (size_t i = 0; i < suite.size(); ++i) {
        setPosition(suite[i].fen);
        walkTree(1, [&] {
            if (inCheck()) return;
            const int us = currentState->side;
            for (bool capturesAllowed : {false, true}) {
                const Bitboard targets = capturesAllowed ? 0 : enemyPieces();
                std::set<Move> expected;
                MoveWord all[512];
                MoveWord* end = captures(enemyPieces());
                std::copy(list, end, all);
                const size_t captureCount = static_cast<size_t>(end - list);
                quiets();
                size_t n = captureCount;
                for (MoveWord* w = list; *w; ++w) all[n++] = *w;
                for (size_t j = 0; j < n; ++j) {
                    const Move m = static_cast<Move>(all[j]);
                    const bool capture = board.squares[moveTo(m)] != 0;
                    const bool doublePush = board.squares[moveFrom(m)] < WhiteKnight &&
                                            std::abs(moveTo(m) - moveFrom(m)) == 16;
                    if (isSpecial(m) || isCastle(m) || doublePush || (capture && !capturesAllowed)) continue;
                    makeMoveAnySide(m);
                    const bool check = kingAttacked(us ^ 1);
                    unmakeMoveAnySide(m);
                    if (check) expected.insert(m);
                }
                checks(targets);
                std::vector<Move> generated = movesOf(list);
                std::set<Move> got(generated.begin(), generated.end());
                EXPECT_EQ(got.size(), generated.size()) << "duplicate check";
                char fen[100];
                writeFen(fen, sizeof fen);
                for (Move m : expected) EXPECT_TRUE(got.count(m)) << fen << " missing " << text(m);
                for (Move m : got) EXPECT_TRUE(expected.count(m)) << fen << " extra " << text(m);
                ++compared;
            }
        });
        if (HasFailure()) return;
    }
    EXPECT_GT(compared, 1000);
}

TEST(Checks, ScoresOfDiscoveredAndDirectChecks) {
    // Rook a7 behind pawn d7 (it would promote: not used), bishop b1 behind knight d3.
    setPosition("8/R2P3k/8/8/8/3N4/8/1B2K3 w - - 0 1");
    checks(enemyPieces());
    for (Move m : movesOf(list)) EXPECT_NE(moveFrom(m), makeSquare(3, 6)) << text(m);
    const MoveWord discovered = wordOf(list, move("d3f4"));
    ASSERT_NE(discovered, 0u);
    EXPECT_EQ(discovered >> 16, 0x4000u);
    // A direct check by a pawn push scores 0; one by a knight carries the knight's bonus.
    setPosition("8/5k2/8/4P3/8/5N2/8/4K3 w - - 0 1");
    checks(enemyPieces());
    EXPECT_EQ(wordOf(list, move("e5e6")), static_cast<MoveWord>(move("e5e6")));
    EXPECT_EQ(scoreByte(wordOf(list, move("f3g5"))), 5);
}

// The record's list holds every pseudo-legal capture and quiet move at once,
// also in a position with the most legal moves known.
TEST(Generators, FitTheRecordListInTheRichestPosition) {
    setPosition("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    MoveWord* end = generateQuietMoves<White>(captures(enemyPieces()));
    EXPECT_LT(end - list, MoveListCapacity);
    Move moves[LegalMoveCapacity];
    EXPECT_EQ(listLegalMoves(moves), 218);
}

// The Black instances mirror the White ones: same moves, same scores.
TEST(Generators, ColourTwinsAreMirrors) {
    const std::vector<PerftCase> suite = perftSuite();
    using Words = std::multiset<std::pair<Move, uint32_t>>;
    auto collect = [&](bool mirrored) {
        std::vector<Words> result;
        auto add = [&](const MoveWord* words) {
            Words w;
            for (; *words; ++words) {
                Move m = static_cast<Move>(*words);
                w.insert({mirrored ? mirrorMove(m) : m, *words >> 16});
            }
            result.push_back(w);
        };
        if (inCheck()) {
            evasions(~Bitboard(0));
            add(list);
        } else {
            captures(enemyPieces());
            add(list);
            quiets();
            add(list);
            checks(enemyPieces());
            add(list);
        }
        return result;
    };
    for (const PerftCase& c : suite) {
        setPosition(c.fen);
        const std::vector<Words> original = collect(false);
        setPosition(mirrorFen(c.fen));
        EXPECT_EQ(collect(true), original) << c.fen;
    }
}

}  // namespace
