// The static evaluation: fills the evaluation and attack-set fields of the
// current PositionState, in two builds that differ only in the bit count.
#pragma once

#include <cstdint>

#include "platform/cpu.h"

// Both builds give identical results; evaluate() picks one by the start-up processor test.
template <bool HardwarePop>
void evaluateWith();

inline void evaluate() {
    if (hardwarePopCount) evaluateWith<true>();
    else evaluateWith<false>();
}

// Largest recent change of the evaluation by a quiet move, by moved piece and from/to squares.
extern int16_t gainTable[16][4096];

void clearGainTable();
