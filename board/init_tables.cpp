// initTables: builds every start-up table of the engine in its fixed order.
#include "board/tables.h"
#include "board/tables_build.h"
#include "eval/weights.h"

void initTables() {
    // The tables never change once built, so a second call (a restart of the
    // master's set-up, or tests) has nothing to do; the first finds them as
    // loaded, zero-filled.
    static bool built = false;
    if (built) return;
    built = true;

    computeSliderOffsets();
    buildPieceSquareTable();
}
