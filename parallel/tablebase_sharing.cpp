// The tablebase part of the shared control area: a small sequence lock around
// the settings, and per-slot probe counts that only their child writes.
#include "parallel/tablebase_sharing.h"

#include <atomic>
#include <cstring>

#include "parallel/shared_control_area.h"
#include "platform/atomics.h"
#include "search/tablebase_probe.h"
#include "tablebase/tablebase.h"

namespace {

// The child's copy: the generation it follows and the path it has loaded.
uint32_t followedGeneration = 0;
char loadedPath[TablebasePathCapacity] = "";
uint64_t publishedHits = 0;

// The master's count at the start of the search.
uint64_t ownHitsAtStart = 0;
uint64_t childHitsAtStart = 0;

uint64_t childHits() {
    if (sharedArea == nullptr) return 0;
    uint64_t sum = 0;
    for (int slot = 1; slot < MaxProcesses; ++slot) sum += loadRelaxed(sharedArea->tablebases.hits[slot]);
    return sum;
}

}  // namespace

bool publishTablebaseSettings(const char* path, int probeDepth, int probeLimit, bool rule50) {
    const size_t length = std::strlen(path);
    if (length >= TablebasePathCapacity) return false;
    if (sharedArea == nullptr) return true;
    TablebaseControl& c = sharedArea->tablebases;
    const uint32_t generation = loadRelaxed(c.generation);
    storeRelaxed(c.generation, generation + 1);
    std::atomic_thread_fence(std::memory_order_release);
    storeRelaxed(c.probeDepth, static_cast<int32_t>(probeDepth));
    storeRelaxed(c.probeLimit, static_cast<int32_t>(probeLimit));
    storeRelaxed(c.rule50, static_cast<int32_t>(rule50));
    for (size_t i = 0; i <= length; ++i) storeRelaxed(c.path[i], path[i]);
    storeRelease(c.generation, generation + 2);
    return true;
}

void followMasterTablebases() {
    TablebaseControl& c = sharedArea->tablebases;
    const uint32_t generation = loadAcquire(c.generation);
    if (generation == followedGeneration || (generation & 1) != 0) [[likely]]
        return;
    char path[TablebasePathCapacity];
    const int probeDepth = loadRelaxed(c.probeDepth);
    const int probeLimit = loadRelaxed(c.probeLimit);
    const bool rule50 = loadRelaxed(c.rule50) != 0;
    for (int i = 0; i < TablebasePathCapacity; ++i) {
        path[i] = loadRelaxed(c.path[i]);
        if (path[i] == '\0') break;
    }
    path[TablebasePathCapacity - 1] = '\0';
    std::atomic_thread_fence(std::memory_order_acquire);
    // The master wrote meanwhile: the next look takes the finished settings.
    if (loadRelaxed(c.generation) != generation) return;
    followedGeneration = generation;
    if (std::strcmp(path, loadedPath) != 0) {
        loadTablebases(path, false);
        std::memcpy(loadedPath, path, sizeof path);
    }
    setTablebaseSettings(probeDepth, probeLimit, rule50);
}

void publishChildTablebaseHits() {
    const uint64_t hits = tablebaseHits;
    if (hits == publishedHits) return;
    atomicAdd(sharedArea->tablebases.hits[ownSlot], hits - publishedHits);
    publishedHits = hits;
}

void startTablebaseHitCount() {
    ownHitsAtStart = tablebaseHits;
    childHitsAtStart = childHits();
}

uint64_t searchTablebaseHits() { return tablebaseHits - ownHitsAtStart + (childHits() - childHitsAtStart); }
