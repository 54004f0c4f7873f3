// The per-process evaluation cache's memory.
#include "eval/eval_cache.h"

#include <cstring>
#include <new>

#include "platform/memory_commit.h"
#include "platform/private_memory.h"
#include "platform/shared_memory.h"

namespace {

EvalCacheEntry* makeEvalCache() {
    constexpr size_t bytes = sizeof(EvalCacheEntry) * EvalCacheEntries;
    if (void* memory = allocatePrivateMemory(bytes, false)) return static_cast<EvalCacheEntry*>(memory);
    void* memory = ::operator new(bytes, std::align_val_t(64), std::nothrow);
    if (!memory) fatalError("evaluation cache");
    std::memset(memory, 0, bytes);
    return static_cast<EvalCacheEntry*>(memory);
}

}  // namespace

EvalCacheEntry* const evalCache = makeEvalCache();

void commitEvalCache() { commitPages(evalCache, sizeof(EvalCacheEntry) * EvalCacheEntries); }

void clearEvalCache() { std::memset(static_cast<void*>(evalCache), 0, sizeof(EvalCacheEntry) * EvalCacheEntries); }
