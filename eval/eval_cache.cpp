// The per-process evaluation cache's memory.
#include "eval/eval_cache.h"

#include <cstring>

#include "platform/memory_commit.h"
#include "platform/private_memory.h"

// Takes one block for the table when the program's globals are initialized; the pointer never
// changes, and committing and clearing both cover the full size.
EvalCacheEntry* const evalCache = static_cast<EvalCacheEntry*>(
    allocateProcessTable(sizeof(EvalCacheEntry) * EvalCacheEntries, "evaluation cache"));

void commitEvalCache() { commitPages(evalCache, sizeof(EvalCacheEntry) * EvalCacheEntries); }

void clearEvalCache() { std::memset(static_cast<void*>(evalCache), 0, sizeof(EvalCacheEntry) * EvalCacheEntries); }
