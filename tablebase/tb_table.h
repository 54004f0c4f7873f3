// One mapped table file (WDL or DTZ): its header read and checked, and the
// raw value a position has in it.
#pragma once

#include <cstdint>

#include "platform/file_mapping.h"
#include "tablebase/tb_board.h"
#include "tablebase/tb_index.h"
#include "tablebase/tb_pairs.h"

// A material as a file name gives it: counts by colour (0 is the name's
// first side) and piece type.
struct TbMaterial {
    uint8_t count[2][7] = {};
    int pieces = 0;
    bool pawns = false;
    bool symmetric = false;  // both sides the same
    int leading = 0;         // pawnless: size of the leading group (3 unique pieces, or the kings)
    int leadPawns = 0;       // with pawns: the side with fewer (but some) pawns leads
    int otherPawns = 0;
};

// True when bytes (at least 4) open a table file of the kind.
bool hasTableMagic(const uint8_t* bytes, bool dtz);

// Reads a table name such as "KQvKR"; false when it is none of at most 7 pieces.
bool parseTableName(const char* name, int length, TbMaterial& m);
// The material's key, as either side: lookups try both.
uint64_t materialKey(const uint8_t count[2][7], bool swapSides);
uint64_t materialKey(const TbBoard& b, bool swapSides);

struct TbTableFile {
    FileMapping mapping;
    TbFileView view{};
    bool dtz = false;
    int files = 1;  // leading-pawn files (4 with pawns)
    int sides = 1;  // sides to move stored (WDL: 2 unless the material is symmetric)
    uint8_t tableWhite[7] = {};  // counts of the side the file calls white
    uint64_t tableKey = 0;       // the material key with that side as White
    TbEncoding encoding[4][2];
    TbPairs pairs[4][2];
    uint8_t dtzFlags[4] = {};
    bool wideMap[4] = {};
    uint64_t mapEntries[4][4] = {};  // file offsets of the four DTZ value maps
    uint32_t mapCount[4][4] = {};
};

constexpr int TbNotStored = -2;  // a DTZ file holds only one side to move

// Maps the file and reads its header; on failure the file is unmapped and why
// names the fault.
bool openTableFile(const char* path, bool dtz, const TbMaterial& m, TbTableFile& t, const char*& why);
void closeTableFile(TbTableFile& t);

// The stored value of the position (WDL: 0..4; DTZ: the count before its map
// scaling, with the leading file in *file), TbNotStored, or TbDamaged; key
// is the board's material key.
int tableValue(TbTableFile& t, const TbMaterial& m, const TbBoard& b, uint64_t key, int* file);
