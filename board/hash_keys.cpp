// The hash keys, drawn from a fixed-seed generator so that every process and
// every run of the engine uses the same keys without exchanging them.
#include "board/tables.h"
#include "board/tables_build.h"

uint64_t sideKey;
uint64_t epKey[8];
uint64_t castleKey[16];
uint64_t pieceSquareKey[16][64];

namespace {

uint64_t generatorState;

// Four steps of a 64-bit linear congruential generator; bits 32-47 of each
// step, the first step's bits the most significant.
uint64_t nextKey() {
    uint64_t key = 0;
    for (int i = 0; i < 4; ++i) {
        generatorState = generatorState * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
        key = (key << 16) | ((generatorState >> 32) & 0xFFFF);
    }
    return key;
}

}  // namespace

void buildHashKeys() {
    // The drawing order fixes every key; nothing else draws from the generator.
    generatorState = 1;
    sideKey = nextKey();
    for (auto& k : epKey) k = nextKey();
    for (auto& k : castleKey) k = nextKey();
    for (auto& piece : pieceSquareKey)
        for (auto& k : piece) k = nextKey();
}
