// Memory of the transposition table and the PV hash: named shared mappings,
// huge pages, sizing, clearing and reallocation.
#pragma once

#include <cstddef>
#include <cstdint>

struct TransEntry;
struct PvEntry;

constexpr uint64_t MaxHashEntries = 1ULL << 26;  // Hash 1024 MB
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
// start-up and the first "uci" do not fault in every page of a fresh mapping.
extern bool transTableZero;
extern bool pvTableZero;

// Hash option in MB to an entry count: clamped to 1..1024, rounded down to a
// power of two, times 65,536.
uint64_t hashEntriesForMegabytes(long long megabytes);

// Creates (master) or opens (child) and maps both tables; a master that runs
// alone (options.processCount 1) keeps the transposition table private. In the master the
// old transposition table is released first; a table that cannot be had at the
// asked size falls back to the largest smaller power of two that works (said in
// an "info string" line, options.hashEntries updated to match).
void allocateHash();

// Whether the tables must be made before the processes start: not made yet, a
// new size or page kind asked, or a process count that changes whether the
// transposition table is private (one process) or shared with helpers.
bool hashAllocationNeeded();

// The clearing of a new game: hashDate = 0, and in the master hashDate = 1 and
// both tables filled with zero bytes (unless already known to be zero).
void clearHash();

// Unmaps both tables (program end, tests).
void releaseHash();
