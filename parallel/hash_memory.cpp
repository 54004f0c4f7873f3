// Allocation of the two hash tables in named shared mappings (huge pages when
// the system grants them), their clearing and their release. While no helper
// process opens them, both tables are private memory instead.
#include "parallel/hash_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "search/search_control.h"
#include "platform/memory_commit.h"
#include "platform/output.h"
#include "platform/private_memory.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "search/hash_table.h"

namespace {

// Until the first allocation the tables point here: one empty bucket each.
TransEntry spareTransBucket[BucketEntries];
PvEntry sparePvBucket[BucketEntries];

size_t transMappedBytes = 0;
size_t pvMappedBytes = 0;
// Either table is private memory (one process only) rather than a mapping.
bool transTablePrivate = false;
bool pvTablePrivate = false;

void releasePvTable(PvEntry* table, size_t bytes, bool isPrivate) {
    if (isPrivate) releasePrivateMemory(table, bytes);
    else releaseSharedMemory(table, bytes);
}

// Creates the named mapping of entries x entryBytes bytes, halving the entry
// count (down to one bucket) while the system refuses or the memory available
// could not hold it (committing it all would page or end some process). The platform layer
// rounds a huge-page table up to whole pages and falls back to normal pages
// (advised for transparent huge pages) by itself. Returns the base, with
// entries and huge set to what was obtained; nullptr when nothing works.
void* createTable(const char* name, uint64_t& entries, size_t entryBytes, bool tryHuge, bool& huge) {
    for (; entries >= BucketEntries; entries >>= 1) {
        huge = false;
        if (!memoryAvailable(entries * entryBytes)) continue;
        if (void* base = createSharedMemory(name, entries * entryBytes, tryHuge, &huge)) return base;
    }
    return nullptr;
}

void tableName(char* buffer, size_t size, const char* role) {
    std::snprintf(buffer, size, "TOLM_%s_%d", role, masterProcessId);
}

}  // namespace

TransEntry* transTable = spareTransBucket;
PvEntry* pvTable = sparePvBucket;
uint64_t transTableEntries = BucketEntries;
uint64_t hashMask = 0;
uint64_t pvTableEntries = BucketEntries;
uint64_t pvHashMask = 0;
bool hashAllocated = false;
bool largePageHash = false;
bool transTableZero = false;
bool pvTableZero = false;

uint64_t hashEntriesForMegabytes(long long megabytes) {
    megabytes = std::clamp(megabytes, 1LL, MaxHashMegabytes);
    uint64_t power = 1;
    while (power * 2 <= static_cast<uint64_t>(megabytes)) power *= 2;
    return power * 65536;
}

namespace {

void releaseTransTable() {
    if (transTable != spareTransBucket) {
        if (transTablePrivate) releasePrivateMemory(transTable, transMappedBytes);
        else releaseSharedMemory(transTable, transMappedBytes);
    }
    transTablePrivate = false;
    transTable = spareTransBucket;
    transTableEntries = BucketEntries;
    hashMask = 0;
    transMappedBytes = 0;
    largePageHash = false;
    transTableZero = false;  // the spare bucket may hold entries
}

void allocateInMaster() {
    char name[64];
    // A Threads change that turns the table private or shared keeps its
    // contents: the old table lives until they are copied into the new one.
    // Any other reallocation makes a new, empty table, and the old one goes
    // first, so that old and new never both hold memory. So does the old table
    // of a Threads change when the memory available cannot hold a second one:
    // the size asked matters more than what the table holds.
    const bool keepContents = hashAllocated && !options.reallocateHash && transTable != spareTransBucket &&
                              memoryAvailable(transMappedBytes);
    TransEntry* oldTable = transTable;
    const uint64_t oldEntries = transTableEntries;
    const size_t oldBytes = transMappedBytes;
    const bool oldPrivate = transTablePrivate, oldZero = transTableZero, oldHuge = largePageHash;
    if (hashAllocated && !keepContents) releaseTransTable();
    transTablePrivate = false;

    // The PV hash first: it is small and of a fixed size, and the
    // transposition table's halving then finds what memory is left. Like the
    // transposition table, it is private memory while the master is alone (a
    // private table gets huge pages, which make it present several times
    // faster), and a Threads change moves it without losing what it holds.
    const bool pvPrivateWanted = options.processCount == 1;
    if (!hashAllocated || pvTablePrivate != pvPrivateWanted) {
        PvEntry* oldPv = hashAllocated && pvTable != sparePvBucket ? pvTable : nullptr;
        const bool oldPvPrivate = pvTablePrivate, oldPvZero = pvTableZero;
        const uint64_t oldPvEntries = pvTableEntries;
        const size_t oldPvBytes = pvMappedBytes;
        uint64_t pvEntries = PvTableEntries;
        void* pv = nullptr;
        pvTablePrivate = false;
        if (pvPrivateWanted && memoryAvailable(PvTableBytes)) {
            pv = allocatePrivateMemory(PvTableBytes);
            pvTablePrivate = pv != nullptr;
        }
        if (!pv) {
            bool pvHuge = false;
            tableName(name, sizeof name, "PV_HASH");
            pv = createTable(name, pvEntries, sizeof(PvEntry), false, pvHuge);
        }
        if (!pv) fatalError("PV hash");
        pvMappedBytes = pvEntries * sizeof(PvEntry);
        if (pvEntries != PvTableEntries)
            writeOutput("info string PV hash reduced to %llu KB: the system refused %llu KB\n",
                        static_cast<unsigned long long>(pvEntries * sizeof(PvEntry) / 1024),
                        static_cast<unsigned long long>(PvTableBytes / 1024));
        pvTable = static_cast<PvEntry*>(pv);
        pvTableEntries = pvEntries;
        pvTableZero = true;
        if (oldPv) {
            if (pvEntries == oldPvEntries && !oldPvZero) {
                std::memcpy(static_cast<void*>(pv), oldPv, oldPvBytes);
                pvTableZero = false;
            }
            releasePvTable(oldPv, oldPvBytes, oldPvPrivate);
        }
    }

    // A power of two from one bucket to the table of the largest Hash option.
    uint64_t asked = std::clamp<uint64_t>(options.hashEntries, BucketEntries, MaxHashEntries);
    uint64_t entries = BucketEntries;
    while (entries <= asked / 2) entries *= 2;
    const uint64_t wanted = entries;
    tableName(name, sizeof name, "HASH");
    bool huge = false;
    void* base = nullptr;
    // Alone, the master keeps the table private: shared memory often gets no
    // transparent huge pages, and each probe would then miss the TLB.
    if (options.processCount == 1) {
        const auto allocate = [](uint64_t n) {
            const size_t bytes = n * sizeof(TransEntry);
            return memoryAvailable(bytes) ? allocatePrivateMemory(bytes) : nullptr;
        };
        while (!(base = allocate(entries)) && entries > BucketEntries) entries >>= 1;
        transTablePrivate = base != nullptr;
        if (!base) entries = wanted;
    }
    if (!base) base = createTable(name, entries, sizeof(TransEntry), options.largePagesOption, huge);
    transMappedBytes = entries * sizeof(TransEntry);
    if (!base) fatalError("transposition table");
    transTable = static_cast<TransEntry*>(base);
    transTableEntries = entries;
    largePageHash = huge;
    transTableZero = true;  // a new mapping comes zero-filled
    if (keepContents) {
        if (entries == oldEntries && !oldZero) std::memcpy(static_cast<void*>(base), oldTable, oldBytes);
        transTableZero = entries == oldEntries ? oldZero : true;
        if (oldPrivate) releasePrivateMemory(oldTable, oldBytes);
        else releaseSharedMemory(oldTable, oldBytes);
    }
    if (huge && !(keepContents && oldHuge)) writeOutput("Large page hash\n");
    if (entries != wanted) {
        writeOutput("info string Hash reduced to %llu KB: the system refused %llu KB\n",
                    static_cast<unsigned long long>(entries * sizeof(TransEntry) / 1024),
                    static_cast<unsigned long long>(wanted * sizeof(TransEntry) / 1024));
        options.hashEntries = entries;  // what the children and later comparisons see
    }
}

void allocateInChild() {
    char name[64];
    if (hashAllocated) releaseTransTable();
    tableName(name, sizeof name, "HASH");
    transMappedBytes = options.hashEntries * sizeof(TransEntry);
    // Mapped page by page from the first search on (commitHashViews): a child
    // launched and ended before any search costs no page-table work.
    void* base = openSharedMemory(name, transMappedBytes, false);
    if (!base) fatalError("transposition table");
    transTable = static_cast<TransEntry*>(base);
    transTableEntries = options.hashEntries;
    if (!hashAllocated) {
        tableName(name, sizeof name, "PV_HASH");
        pvMappedBytes = PvTableBytes;
        void* pv = openSharedMemory(name, pvMappedBytes, false);
        if (!pv) fatalError("PV hash");
        pvTable = static_cast<PvEntry*>(pv);
        pvTableEntries = PvTableEntries;
    }
}

}  // namespace

bool hashAllocationNeeded() {
    const bool alone = options.processCount == 1;
    return !hashAllocated || options.reallocateHash || transTablePrivate != alone ||
           (!isChildProcess && pvTablePrivate != alone);
}

void allocateHash() {
    if (isChildProcess) allocateInChild();
    else allocateInMaster();
    hashMask = transTableEntries - BucketEntries;
    pvHashMask = (pvTableEntries - 1) & ~uint64_t(BucketEntries - 1);
    hashAllocated = true;
}

void clearHash() {
    hashDate = 0;
    if (isChildProcess) return;
    hashDate = 1;
    if (!transTableZero) std::memset(static_cast<void*>(transTable), 0, transTableEntries * sizeof(TransEntry));
    if (!pvTableZero) std::memset(static_cast<void*>(pvTable), 0, pvTableEntries * sizeof(PvEntry));
    // Zero now: a second clearing (start-up, "uci", "ucinewgame") costs nothing.
    transTableZero = pvTableZero = true;
}

void commitHashViews() {
    if (!isChildProcess) return;
    // The master made the pages: mapping them cannot fail for want of memory.
    if (transTable != spareTransBucket) commitPages(transTable, transMappedBytes);
    if (pvTable != sparePvBucket) commitPages(pvTable, pvMappedBytes);
}

void releaseHash() {
    releaseTransTable();
    if (pvTable != sparePvBucket) releasePvTable(pvTable, pvMappedBytes, pvTablePrivate);
    pvTablePrivate = false;
    pvTable = sparePvBucket;
    pvTableEntries = BucketEntries;
    pvHashMask = 0;
    pvMappedBytes = 0;
    pvTableZero = false;
    hashAllocated = false;
}
