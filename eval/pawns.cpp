// Pawn structure and shelter of one configuration of pawns, kings and castling
// rights, and the per-process pawn hash that keeps the results.
#include "eval/pawns.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "eval/eval_util.h"
#include "eval/weights.h"
#include "platform/memory_commit.h"
#include "platform/private_memory.h"

// Its pages are made present by commitPawnHash, when this process is to search.
PawnEntry* const pawnHash =
    static_cast<PawnEntry*>(allocateProcessTable(sizeof(PawnEntry) * PawnHashEntries, "pawn hash"));

void commitPawnHash() {
    // Nothing is lost when the system refuses: the pages then come at first use.
    commitPages(pawnHash, sizeof(PawnEntry) * PawnHashEntries);
}

namespace {

// Distance in sixths of a square from king k to the square s of a pawn of
// colour C: a king standing beyond the pawn counts rank steps at half weight.
// Looked up: each pawn of a configuration asks it for both kings.
struct KingDistances {
    uint8_t sixths[2][64][64];  // [C][k][s]
};
constexpr KingDistances makeKingDistances() {
    KingDistances t{};
    for (int c = White; c <= Black; ++c)
        for (int k = 0; k < 64; ++k)
            for (int s = 0; s < 64; ++s) {
                int dr = rankOf(s) - rankOf(k);
                int df = fileOf(s) - fileOf(k);
                bool beyond = c == White ? rankOf(k) > rankOf(s) : rankOf(k) < rankOf(s);
                t.sixths[c][k][s] =
                    static_cast<uint8_t>(std::max((beyond ? 3 : 6) * (dr < 0 ? -dr : dr), 6 * (df < 0 ? -df : df)));
            }
    return t;
}
constexpr KingDistances kingDistances = makeKingDistances();

template <int C>
inline int kingDistance(int k, int s) {
    return kingDistances.sixths[C][k][s];
}

// Bit f set for every file f that holds a square of b.
inline int fileSet(Bitboard b) {
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return static_cast<int>(b & 0xFF);
}

// Danger to the Us king from its pawn shelter and the enemy pawn storm.
template <int Us>
int shelterDanger() {
    constexpr int Them = Us ^ 1;
    int king = kingSquare(Us);
    int kf = fileOf(king);
    Bitboard ourPawns = board.bitboards[WhitePawn + Us];
    Bitboard theirPawns = board.bitboards[WhitePawn + Them];
    Bitboard considered = ourPawns & ~ranksBehind<Us>(rankOf(king));

    int own[3], enemy[3];
    for (int g = 0; g < 3; ++g) {
        Bitboard o = considered & shelterFiles[g][kf];
        Bitboard e = theirPawns & shelterFiles[g][kf];
        own[g] = o ? relativeRank<Us>(nearestSquare<Us>(o)) : 0;
        enemy[g] = e ? relativeRank<Us>(nearestSquare<Us>(e)) : 0;
    }
    int danger = ShelterEdgeFile[own[0]] + ShelterKingFile[own[1]] + ShelterCentreFile[own[2]];
    const int* storm[3] = {StormEdgeFile, StormKingFile, StormCentreFile};
    for (int g = 0; g < 3; ++g) {
        int s = storm[g][enemy[g]];
        // An enemy pawn already blocked by the own pawn storms at half strength.
        if (own[g] == enemy[g] - 1) s /= 2;
        danger += s;
    }
    Bitboard diagonal = considered & centreDiagonal[king];
    danger += ShelterDiagonal[std::min(kf, 7 - kf)][diagonal ? relativeRank<Us>(nearestSquare<Us>(diagonal)) : 0];
    return danger;
}

// Squares on or behind (in Us's direction) a square of b on the same file.
template <int Us>
inline Bitboard fillBehind(Bitboard b) {
    if constexpr (Us == White) {
        b |= b >> 8;
        b |= b >> 16;
        return b | b >> 32;
    } else {
        b |= b << 8;
        b |= b << 16;
        return b | b << 32;
    }
}

// Backward test: the first square ahead where own pawns could defend the pawn
// lies beyond the first stop (a pawn or an enemy pawn attack). Having no
// such square at all counts as beyond.
template <int Us>
bool supportComesLate(Bitboard supportSquares, Bitboard stops) {
    if (!supportSquares) return true;
    int a = nearestSquare<Us>(supportSquares), b = nearestSquare<Us>(stops);
    return Us == White ? a > b : a < b;
}

struct KingProximity {
    int nearest[2];  // smallest distance of each king to any pawn
};

// Structure terms of the Us pawns, from Us's point of view; fills Us's fields of the entry.
template <int Us, bool HardwarePop>
PackedScore pawnSide(PawnEntry* entry, KingProximity& proximity) {
    constexpr int Them = Us ^ 1;
    Bitboard ourPawns = board.bitboards[WhitePawn + Us];
    Bitboard theirPawns = board.bitboards[WhitePawn + Them];
    Bitboard allPawns = ourPawns | theirPawns;
    Bitboard ourAttacks = pawnAttackSet<Us>(ourPawns);
    Bitboard theirAttacks = pawnAttackSet<Them>(theirPawns);
    int ourKing = kingSquare(Us);
    int theirKing = kingSquare(Them);

    int files = fileSet(ourPawns);
    PackedScore score = makeScore(-6, -2) * popCount<HardwarePop>(static_cast<Bitboard>(files & ~(files << 1)));

    // Pawns with an own pawn two files left on the same rank and none on the
    // file between, on that rank or ahead: all at once, as set operations.
    constexpr Bitboard FileA = 0x0101010101010101ULL;
    Bitboard twoLeft = (ourPawns << 2) & ~(FileA | FileA << 1);
    Bitboard nextLeftAhead = (fillBehind<Us>(ourPawns) << 1) & ~FileA;
    score += makeScore(-4, -5) * popCount<HardwarePop>(ourPawns & twoLeft & ~nextLeftAhead);

    // Doubled, isolated and blocked pawns as set operations: for a new
    // structure (a miss of the pawn hash) these tests would go either way from
    // pawn to pawn.
    constexpr Bitboard FileH = FileA << 7;
    auto aheadOnFile = [](Bitboard x) { return fillBehind<Us>(Us == White ? x >> 8 : x << 8); };   // a man of x ahead
    auto behindOnFile = [](Bitboard x) { return fillBehind<Them>(Us == White ? x << 8 : x >> 8); };  // a man of x behind
    auto sideways = [](Bitboard x) { return ((x << 1) & ~FileA) | ((x >> 1) & ~FileH); };
    Bitboard isolated = ourPawns & ~sideways(fillBehind<Us>(ourPawns) | fillBehind<Them>(ourPawns));
    // Neighbours all stand ahead: the pawn cannot be defended as it advances.
    Bitboard unsupported = ourPawns & ~fillBehind<Them>(sideways(ourPawns));
    Bitboard blocked = ourPawns & aheadOnFile(allPawns);
    Bitboard open = ourPawns & ~blocked;
    Bitboard ownBehind = behindOnFile(ourPawns);
    Bitboard doubled = ourPawns & (aheadOnFile(ourPawns) | ownBehind);
    auto count = [](Bitboard x) { return popCount<HardwarePop>(x); };
    score += makeScore(-2, -11) * count(blocked & doubled & isolated) +
             makeScore(0, -1) * count(blocked & doubled & ~isolated) + makeScore(-2, -6) * count(blocked & isolated) +
             makeScore(-6, -7) * count(open & ownBehind & isolated) +
             makeScore(-6, -4) * count(open & ownBehind & ~isolated) + makeScore(-14, -16) * count(open & isolated);

    // Backward pawns: neighbours, but all of them ahead.
    for (Bitboard b = unsupported & ~isolated; b;) {
        int s = popLowest(b);
        Bitboard ahead = frontSpan[Us][s];
        Bitboard supportSquares = ahead & ourAttacks;
        if (hasSquare(blocked, s)) {
            if (supportComesLate<Us>(supportSquares, ahead & (allPawns | theirAttacks))) score += makeScore(0, -2);
        } else if (ahead & theirAttacks) {
            if (supportComesLate<Us>(supportSquares, ahead & theirAttacks)) score += makeScore(-13, -13);
        }
    }

    int light = 0, total = 0, passedFiles = 0;
    for (Bitboard b = ourPawns; b;) {
        int s = popLowest(b);
        proximity.nearest[Us] = std::min(proximity.nearest[Us], kingDistance<Us>(ourKing, s));
        proximity.nearest[Them] = std::min(proximity.nearest[Them], kingDistance<Us>(theirKing, s));
        // Summed without a jump: the square colours of a new structure follow no pattern.
        int weight = PawnSquareWeight[s];
        total += weight;
        light += weight & -static_cast<int>(isLightSquare(s));
    }

    // Passed and unopposed pawns among those with no pawn ahead, lowest square first.
    Bitboard passedSoFar = 0;
    for (Bitboard b = open; b;) {
        int s = popLowest(b);
        int f = fileOf(s);
        int r = relativeRank<Us>(s);
        Bitboard stoppers = theirPawns & adjacentFilesAhead[Us][s] & ranksAhead<Us>(rankOf(s));
        bool passed = !stoppers;
        if (stoppers) {
            if (!(stoppers & ~pawnAttackTable[Us][s]) &&
                popCount<HardwarePop>(stoppers) <= popCount<HardwarePop>(ourPawns & pawnAttackTable[Them][s]))
                passed = true;
            else
                score += UnopposedPawn[r];
        }
        if (!passed) continue;

        score += PassedBase[r];
        if (ourPawns & pawnAttackTable[Them][s]) score += PassedSupported[r];
        if (!(theirPawns & filesLeft[f]) || !(theirPawns & filesRight[f])) score += PassedOutside[r];
        Bitboard partners = passedSoFar & distanceTwo[s] & adjacentFiles[f];
        for (int n = 0; partners && n < 2; ++n) {
            int x = popLowest(partners);
            score += PassedConnected[relativeRank<Us>(x)] + PassedConnected[r];
        }
        passedSoFar |= squareBit(s);
        passedFiles |= 1 << f;
        if (r >= 3) {
            int t = forwardSquare<Us>(s);
            score += makeScore(0, PassedEnemyKingDistance[r] * kingDistance<Us>(theirKing, t) -
                                      PassedOwnKingDistance[r] * kingDistance<Us>(ourKing, t));
        }
    }

    if (kingAttacks[ourKing] & theirPawns & ~theirAttacks) score += makeScore(0, 5);

    int dark = total - light;
    if constexpr (Us == White) {
        entry->whiteLight = static_cast<uint8_t>(light);
        entry->whiteDark = static_cast<uint8_t>(dark);
        entry->whitePassedFiles = static_cast<uint8_t>(passedFiles);
        entry->whiteShelter = shelterDanger<White>();
    } else {
        entry->blackLight = static_cast<uint8_t>(light);
        entry->blackDark = static_cast<uint8_t>(dark);
        entry->blackPassedFiles = static_cast<uint8_t>(passedFiles);
        entry->blackShelter = shelterDanger<Black>();
    }
    return score;
}

}  // namespace

template <bool HardwarePop>
void evaluatePawns(PawnEntry* entry) {
    std::memset(entry, 0, sizeof(PawnEntry));
    entry->key = currentState->pawnKey;

    KingProximity proximity{{1 << 20, 1 << 20}};
    PackedScore score = pawnSide<White, HardwarePop>(entry, proximity);
    score -= pawnSide<Black, HardwarePop>(entry, proximity);
    if (board.bitboards[WhitePawn] | board.bitboards[BlackPawn])
        score += makeScore(0, proximity.nearest[Black] - proximity.nearest[White]);

    int whiteFiles = fileSet(board.bitboards[WhitePawn]);
    int blackFiles = fileSet(board.bitboards[BlackPawn]);
    auto count = [](int files) { return popCount<HardwarePop>(static_cast<Bitboard>(files)); };
    entry->whiteDrawFactor =
        static_cast<uint8_t>(DrawFreeFiles[count(whiteFiles & ~blackFiles)] * DrawPawnFiles[count(whiteFiles)]);
    entry->blackDrawFactor =
        static_cast<uint8_t>(DrawPawnFiles[count(blackFiles)] * DrawFreeFiles[count(blackFiles & ~whiteFiles)]);

    int rights = currentState->castleRights;  // 1 K, 2 k, 4 Q, 8 q
    int whiteRights = (rights & 1) + ((rights >> 2) & 1);
    int blackRights = ((rights >> 1) & 1) + ((rights >> 3) & 1);
    score += makeScore(5 * (whiteRights - blackRights), 0);
    entry->structureScore = score;
}

template <bool HardwarePop>
PawnEntry* probePawnEntry() {
    PawnEntry* entry = pawnSlot(currentState->pawnKey);
    if (entry->key != currentState->pawnKey) evaluatePawns<HardwarePop>(entry);
    return entry;
}

template void evaluatePawns<false>(PawnEntry*);
template void evaluatePawns<true>(PawnEntry*);
template PawnEntry* probePawnEntry<false>();
template PawnEntry* probePawnEntry<true>();
