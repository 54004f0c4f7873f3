// The master's set-up of its search memory and children, held back from each
// start until a command needs them.
#include "driver/search_set_up.h"

#include "board/tables_build.h"
#include "driver/engine_state.h"
#include "eval/eval_cache.h"
#include "eval/pawns.h"
#include "parallel/hash_memory.h"
#include "parallel/process_model.h"

namespace {

bool preparedSinceStart = false;
// A new size or page kind asked by any start since the tables were last made:
// a later Threads change clears options.reallocateHash but must not undo it.
bool reallocationPending = false;

}  // namespace

void noteStart() {
    reallocationPending = reallocationPending || options.reallocateHash;
    preparedSinceStart = false;
    // The old tables would only be cleared ("ucinewgame") before they are
    // replaced; and old and new never both hold memory.
    if (reallocationPending && hashAllocated) releaseHash();
}

void prepareSearch() {
    if (preparedSinceStart) return;
    preparedSinceStart = true;
    static bool pagesPresent = false;
    if (!pagesPresent) {
        pagesPresent = true;
        commitPawnHash();
        commitEvalCache();
        copySliderAttackTable();
    }
    // A Threads change may move the table between private and shared memory,
    // but keeps its contents: only a new size or page kind clears the tables.
    options.reallocateHash = reallocationPending;
    const bool fresh = !hashAllocated || reallocationPending;
    if (hashAllocationNeeded()) allocateHash();
    reallocationPending = false;
    if (fresh) clearHash();
    launchChildren();
}
