// Memory of the transposition table and the PV hash: named shared mappings,
// huge pages, sizing, clearing and reallocation.
#pragma once

#include <cstddef>
#include <cstdint>

struct TransEntry;
struct PvEntry;

// The largest Hash in MB. A bucket is found from the key's high 32 bits, so a
// table indexes at most 2^32 entries (64 GB); a 32-bit build has 2 GB of
// address space in all.
constexpr long long MaxHashMegabytes = sizeof(void*) >= 8 ? 65536 : 1024;
constexpr uint64_t MaxHashEntries = uint64_t(MaxHashMegabytes) * 65536;
constexpr uint64_t PvTableEntries = 1048576;
constexpr size_t PvTableBytes = 20971520;  // PvTableEntries x 20 bytes

// Table bases (the views of the mappings). Before the first allocation they
// point at one private bucket each, so a table is never used unmapped.
extern TransEntry* transTable;
extern PvEntry* pvTable;
// Entries of the transposition table actually indexed, and the bucket mask
// (entries - 4). Usually options.hashEntries; smaller after a fallback.
extern uint64_t transTableEntries;
extern uint64_t hashMask;
// The same for the PV hash: PvTableEntries and 0xFFFFC once allocated.
extern uint64_t pvTableEntries;
extern uint64_t pvHashMask;
// Set after the first allocation; the PV hash is made only then.
extern bool hashAllocated;
// True when the transposition table sits on explicit huge pages.
extern bool largePageHash;
// True while a table is known to hold only zero bytes: created or cleared, and
// since then no store or probe in this process and no root search started
// (which lets the children write). The clearing skips such a table, so that
// start-up, the first "uci" and a new size do not write a fresh table twice.
extern bool transTableZero;
extern bool pvTableZero;

// Hash option in MB to an entry count: clamped to 1..MaxHashMegabytes, rounded
// down to a power of two, times 65,536.
uint64_t hashEntriesForMegabytes(long long megabytes);

// The shared header keeps the entry count in 32 bits, where the largest table
// (2^32 entries) reads 0; no table has fewer than one bucket.
inline uint64_t entriesFromHeader(uint32_t word) { return word != 0 ? word : uint64_t(1) << 32; }

// Creates (master) or opens (child) and maps both tables; a master that runs
// alone (options.processCount 1) keeps the transposition table private. In the master the
// old transposition table is released first; a table that cannot be had at the
// asked size, or would not fit in the memory available now, falls back to the
// largest smaller power of two that works (said in an "info string" line,
// options.hashEntries updated to match). In the master every page of a table
// is present on return, so no search pays for its first use; a child maps them
// before its first search (commitHashViews).
void allocateHash();

// Whether the tables must be made before the processes start: not made yet, a
// new size or page kind asked, or a process count that changes whether the
// transposition table is private (one process) or shared with helpers.
bool hashAllocationNeeded();

// The clearing of a new game: hashDate = 0, and in the master hashDate = 1 and
// both tables filled with zero bytes (unless already known to be zero).
void clearHash();

// In a child, whose views of both tables get their pages at first use: maps
// every page, before its first search.
void commitHashViews();

// Unmaps both tables (program end, tests).
void releaseHash();
