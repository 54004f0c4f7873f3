// The compressed value streams of the table files: blocks of canonical
// Huffman codes over a dictionary of symbol pairs, found through an index of
// every 2^indexBits positions and a table of values per block.
#pragma once

#include <cstdint>
#include <vector>

#include "tablebase/tb_file_reader.h"

constexpr int TbDamaged = -1;

// What the first TbShortBits bits of a window decide alone: the first code
// (0 where the bits do not decide it) and the whole codes the bits hold, in
// 4 bytes: 10 bits measured faster than 8, 9 or 11 (and than 8-byte entries).
constexpr int TbShortBits = 10;
struct TbShortCode {
    uint16_t run = 0;   // the count of the whole codes' values << 4 | their bits
    uint16_t code = 0;  // the first code's symbol << 4 | its length
};

// One symbol of the dictionary: a leaf value, or a pair of symbols whose
// values follow each other.
struct TbSymbol {
    static constexpr uint16_t Mixed = 0xFFFF;
    uint16_t left = 0, right = 0;  // a pair's parts
    uint16_t value = 0;            // a leaf's value, or a pair's when all its values are one; else Mixed
    uint8_t length = 0;            // values it stands for, minus one (0: a leaf)
    uint8_t leftLength = 0;        // the same for its left part
};

struct TbPairs {
    uint8_t flags = 0;  // the stream's first byte (DTZ tables keep their flags there)
    bool constant = false;
    uint16_t constantValue = 0;
    uint8_t blockBits = 0;
    uint8_t indexBits = 0;
    uint8_t minLength = 0;
    uint8_t maxLength = 0;
    uint16_t symbolCount = 0;
    uint32_t dataBlocks = 0;   // blocks of compressed data
    uint32_t sizedBlocks = 0;  // entries in the block-size table (a few more than dataBlocks)
    uint64_t tableSize = 0;    // positions covered
    uint64_t lowestSymbol = 0; // file offsets of the parts
    uint64_t symbolRecords = 0;
    uint64_t indexTable = 0;
    uint64_t sizeTable = 0;
    uint64_t dataStart = 0;
    uint64_t base[33] = {};    // by code length - minLength: the smallest code, left-aligned
    uint16_t lowest[33] = {};  // by code length - minLength: the symbol of that smallest code
    uint8_t firstLength[256] = {};  // by a window's top byte: the shortest length its code can have, - minLength
    TbShortCode shortCode[1 << TbShortBits] = {};  // by a window's first TbShortBits bits
    uint16_t oneBitValues = 0;  // values of the symbol of a 1-bit code ("1"), 0 when there is none
    std::vector<TbSymbol> symbols;
    std::vector<uint64_t> checkedBlocks;  // one bit per block decoded whole once

    uint64_t indexTableBytes() const;
    uint64_t sizeTableBytes() const { return constant ? 0 : 2 * uint64_t(sizedBlocks); }
    uint64_t dataBytes() const { return constant ? 0 : uint64_t(dataBlocks) << blockBits; }
};

// Reads the stream header at the cursor (its symbol dictionary included);
// dtz selects the 12-bit leaf values. False when the header does not fit the
// file or cannot be a valid dictionary.
bool readPairsHeader(TbCursor& cursor, uint64_t tableSize, bool dtz, TbPairs& d);

// After the three parts are placed: checks that they lie in the file.
bool pairsFitFile(const TbPairs& d, const TbFileView& file);

// The value at idx: a leaf's value, or TbDamaged when the bytes decode to no
// valid value (the caller then drops the table).
int pairsValue(TbPairs& d, const TbFileView& file, uint64_t idx);
