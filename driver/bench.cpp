// The "bench" command: fixed positions searched to a fixed depth with cleared
// tables; the node total is the search's signature.
#include "driver/bench.h"

#include <cstddef>

#include "driver/engine_state.h"
#include "driver/test_mode.h"
#include "parallel/process_model.h"
#include "platform/clock.h"
#include "platform/output.h"
#include "search/hash_table.h"
#include "search/root_search.h"

// Openings, middlegames, endgames, tactics, a mate and a stalemate trap.
const char* const BenchPositions[BenchPositionCount] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r2q1rk1/pp2bppp/2n1bn2/3p4/3N4/2N1B3/PP2BPPP/R2Q1RK1 w - - 0 11",
    "r1bq1rk1/pp3ppp/2nbpn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 9",
    "2rq1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PNBPN2/PB3PPP/2RQ1RK1 w - - 0 11",
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 9",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r1bq1rk1/pppnn1bp/3p2p1/3Ppp2/2P1P3/2N2P2/PP2B1PP/R1BQNRK1 w - - 0 10",
    "r4rk1/pp3ppp/2n1b3/2bp4/8/2N1BN2/PP3PPP/R4RK1 w - - 0 14",
    "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "r1b2k1r/ppppq3/5N1p/4P2Q/4PP2/1B6/PP5P/n2K2R1 w - - 1 20",
    "6k1/pp3ppp/4p3/2P5/1P1r4/P3K3/5PPP/2R5 b - - 0 30",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "4k3/8/8/3PK3/8/8/r7/7R b - - 0 1",
    "8/8/8/4k3/8/8/8/KQ6 w - - 0 1",
    "8/8/4k3/8/8/8/8/R3K3 w - - 0 1",
    "8/pp3k2/2p5/3p4/3P4/2P5/PP3K2/8 w - - 0 1",
    "8/5pk1/6p1/R7/5P2/6PK/r7/8 b - - 0 1",
    "8/3k4/2p1p3/1pPpP3/1P1P4/3K4/3B4/8 w - - 0 1",
    "8/6k1/6p1/8/8/3Q2P1/5PK1/4q3 w - - 0 1",
    "8/5k2/4p3/3pP1p1/3P2P1/2b2K2/8/4B3 w - - 0 1",
    "8/8/3k4/3p4/3P1n2/4K3/5N2/8 w - - 0 1",
    "8/8/8/5k2/8/4PK2/8/r3R3 w - - 0 1",
    "8/8/1p1k4/p2p4/P2P1K2/1P6/8/8 w - - 0 1",
    "8/P7/8/8/8/8/7p/K6k w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "k7/8/1Q6/8/8/8/8/6K1 w - - 0 1",
};

uint64_t benchCommand() {
    const bool savedPolling = inputPolling;
    const bool savedPvHash = options.pvHashOption;
    // One process: the children's share of a tree varies from run to run.
    const bool savedSplitting = splittingEnabled;
    splittingEnabled = false;
    // The signature depends on nothing but the positions: every table starts cleared.
    newGameReset(true);
    prevScore = -MateScore;
    printing = false;
    inputPolling = false;
    options.pvHashOption = true;

    // Every page of the tables is present since they were made (the memory
    // commit): the clock below times the search, not the system's first touch.
    uint64_t nodes = 0;
    int64_t start = tickCount();
    for (const char* fen : BenchPositions) nodes += searchTestPosition(fen, BenchDepth).nodes;
    int64_t elapsed = tickCount() - start;

    newGameReset(true);
    inputPolling = savedPolling;
    options.pvHashOption = savedPvHash;
    splittingEnabled = savedSplitting;
    writeOutput("Total time (ms): %lld\n", static_cast<long long>(elapsed));
    writeOutput("Nodes searched: %llu\n", static_cast<unsigned long long>(nodes));
    writeOutput("Nodes/second: %llu\n",
                static_cast<unsigned long long>(nodes * 1000 / static_cast<uint64_t>(elapsed > 0 ? elapsed : 1)));
    return nodes;
}
