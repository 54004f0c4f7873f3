// The sliding attack lookup: the table the build computed and compiled in,
// and each process's private copy of it.
#include <cstring>

#include "board/tables.h"
#include "board/tables_build.h"
#include "platform/private_memory.h"

const Bitboard* sliderAttackTable = compiledSliderAttacks;

// The lookups of a search run from this process's own copy on a huge page
// where the system grants one: the table is read at random by every slider
// update and exchange test, and on small pages it takes over 200 of them, more
// than the first-level translation buffer holds. Made at the first search, not
// at the start: a process that never searches pays nothing for it. The
// compiled table, in the program's read-only data and shared with every other
// process of the engine by the system, is read where no copy can be made.
void copySliderAttackTable() {
    static bool copied = false;
    if (copied) return;
    copied = true;
    void* copy = allocatePrivateMemory(SliderTableBytes);
    if (!copy) return;
    std::memcpy(copy, compiledSliderAttacks, SliderTableBytes);
    sliderAttackTable = static_cast<const Bitboard*>(copy);
}
