// Decoding the compressed value streams. A damaged file must never send a
// read outside the mapping or a loop past its bound, so each step checks the
// offsets it follows, and each block is decoded whole once before any value
// of it is trusted: the codes of the count of values the size table states
// must lie within the block's bytes (the last symbol may reach past the
// count: the next block starts afresh).
#include "tablebase/tb_pairs.h"

#include <algorithm>
#include <bit>

namespace {

constexpr uint16_t LeafMark = 0xFFF;
constexpr int MaxSymbolValues = 256;     // a symbol stands for at most this many values
constexpr int MaxBlockWalk = 1 << 16;    // blocks passed from an index entry before giving up

// The two halves of a symbol's record: 12 bits each.
uint16_t leftHalf(const TbFileView& f, uint64_t record) {
    return uint16_t(f.u8(record) | (f.u8(record + 1) & 0x0F) << 8);
}
uint16_t rightHalf(const TbFileView& f, uint64_t record) {
    return uint16_t(f.u8(record + 2) << 4 | f.u8(record + 1) >> 4);
}

// Lengths of every symbol, depth first without recursion; a pair that refers
// to itself through its parts, or expands past MaxSymbolValues, is damage.
bool measureSymbols(const TbFileView& f, bool dtz, TbPairs& d) {
    const int count = d.symbolCount;
    d.symbols.assign(count, TbSymbol{});
    std::vector<uint8_t> state(count, 0);  // 0 new, 1 open, 2 measured
    std::vector<uint16_t> stack;
    stack.reserve(count);
    for (int root = 0; root < count; ++root) {
        if (state[root]) continue;
        stack.push_back(uint16_t(root));
        while (!stack.empty()) {
            const int s = stack.back();
            const uint64_t record = d.symbolRecords + 3 * uint64_t(s);
            const uint16_t right = rightHalf(f, record), left = leftHalf(f, record);
            if (right == LeafMark) {
                d.symbols[s].value = dtz ? left : f.u8(record);
                if (!dtz && d.symbols[s].value > 4) return false;
                state[s] = 2;
                stack.pop_back();
                continue;
            }
            if (left >= count || right >= count) return false;
            if (state[s] == 0) {
                state[s] = 1;
                for (uint16_t part : {left, right}) {
                    if (state[part] == 1) return false;
                    if (state[part] == 0) stack.push_back(part);
                }
                continue;
            }
            if (state[left] != 2 || state[right] != 2) return false;  // a part is still open: a cycle
            const int values = d.symbols[left].length + d.symbols[right].length + 2;
            if (values > MaxSymbolValues) return false;
            const uint16_t leftValue = d.symbols[left].value;
            const uint16_t value = leftValue == d.symbols[right].value ? leftValue : TbSymbol::Mixed;
            d.symbols[s] = TbSymbol{left, right, value, uint8_t(values - 1), d.symbols[left].length};
            state[s] = 2;
            stack.pop_back();
        }
    }
    return true;
}

// The canonical code's first value of each length, as Huffman decoders compare
// left-aligned 64-bit windows against them.
bool buildBases(const TbFileView& f, TbPairs& d) {
    const int h = d.maxLength - d.minLength + 1;
    d.base[h - 1] = 0;
    for (int i = 0; i < h; ++i) d.lowest[i] = f.u16le(d.lowestSymbol + 2 * i);
    for (int i = h - 2; i >= 0; --i) {
        const uint64_t low = d.lowest[i], next = d.lowest[i + 1];
        if (d.base[i + 1] + low < next) return false;
        d.base[i] = (d.base[i + 1] + low - next) / 2;
    }
    for (int i = 0; i < h; ++i) {
        const int length = d.minLength + i;
        if (d.base[i] >= (uint64_t(1) << length)) return false;
        d.base[i] <<= 64 - length;
    }
    // The search for a code's length starts where the window's top byte
    // allows, past the lengths whose first code lies above every window with it.
    for (int top = 255, i = 0; top >= 0; --top) {
        const uint64_t highest = (uint64_t(top) << 56) | ((uint64_t(1) << 56) - 1);
        while (highest < d.base[i]) ++i;
        d.firstLength[top] = uint8_t(i);
    }
    return true;
}

// Reads the codes of one block from a 64-bit window. Checked, every symbol
// is tested against the dictionary and the block's bits; a block that passed
// once decodes the same way again, so later reads skip the tests. Inside, the
// block and the 8 bytes after it lie in the file: its loads need no test.
template <bool Checked, bool Inside = false>
struct CodeReader {
    const TbPairs& d;
    const TbFileView& file;
    uint64_t next;      // file offset of the next 32 bits to load
    uint64_t code;      // the window, left-aligned
    int emptyBits = 0;  // bits consumed since the last load
    uint64_t usedBits = 0;

    CodeReader(const TbPairs& pairs, const TbFileView& f, uint64_t start)
        : d(pairs), file(f), next(start + 8), code(load(start, 8)) {}

    [[gnu::always_inline]] uint64_t load(uint64_t offset, int bytes) const {
        if constexpr (Inside) return file.beBytesInside(offset, bytes);
        return file.beBytes(offset, bytes);
    }

    // The next symbol and its code length, or TbDamaged. Always inlined: the
    // decoding loop is most of a probe's time.
    [[gnu::always_inline]] int symbol(int& length) const {
        int i = d.firstLength[code >> 56];
        while (code < d.base[i]) ++i;  // the last base is 0: stops by maxLength
        length = d.minLength + i;
        const uint64_t s = d.lowest[i] + ((code - d.base[i]) >> (64 - length));
        if constexpr (Checked) {
            if (s >= d.symbolCount || usedBits + length > (uint64_t(8) << d.blockBits)) return TbDamaged;
        }
        return int(s);
    }
    [[gnu::always_inline]] void consume(int length) {
        if constexpr (Checked) usedBits += length;
        code <<= length;
        emptyBits += length;
        if (emptyBits >= 32) {
            emptyBits -= 32;
            code |= load(next, 4) << emptyBits;
            next += 4;
        }
    }
};

// The code at the top of a window of which only the first known bits are
// given (low has the others clear), when those bits decide it.
bool codeOfKnownBits(const TbPairs& d, uint64_t low, int known, int& length, uint64_t& symbol) {
    const uint64_t high = low | (~uint64_t(0) >> known);
    int i = 0, j = 0;
    while (low < d.base[i]) ++i;  // the last base is 0: both loops stop
    while (high < d.base[j]) ++j;
    length = d.minLength + i;
    if (i != j || length > known) return false;
    symbol = d.lowest[i] + ((low - d.base[i]) >> (64 - length));
    return symbol < d.symbolCount;  // else left to the full decoder, which finds the damage
}

constexpr int ShortCodes = 1 << TbShortBits;
static_assert(TbShortBits < 16 && TbShortBits * MaxSymbolValues < 4096,
              "a short code's counts fit their 12 and 4 bits");

// Codes of at most TbShortBits bits are read from the window's first bits in
// one step, and runs of them skipped in one step: most codes are that short.
void buildShortCodes(TbPairs& d) {
    for (int top = 0; top < ShortCodes; ++top) {
        TbShortCode& c = d.shortCode[top];
        c = TbShortCode{};
        int length;
        uint64_t s;
        if (!codeOfKnownBits(d, uint64_t(top) << (64 - TbShortBits), TbShortBits, length, s)) continue;
        c.code = uint16_t(s << 4 | length);
        int bits = 0, values = 0;
        while (bits < TbShortBits &&
               codeOfKnownBits(d, uint64_t(top) << (64 - TbShortBits + bits), TbShortBits - bits, length, s)) {
            bits += length;
            values += d.symbols[s].length + 1;
        }
        c.run = uint16_t(values << 4 | bits);
    }
    const TbShortCode& ones = d.shortCode[ShortCodes - 1];
    d.oneBitValues = d.minLength == 1 && (ones.code & 15) == 1 ? d.symbols[ones.code >> 4].length + 1 : 0;
}

bool blockDecodesWhole(const TbPairs& d, const TbFileView& file, uint32_t block) {
    const uint64_t values = uint64_t(file.u16le(d.sizeTable + 2 * uint64_t(block))) + 1;
    CodeReader<true> reader(d, file, d.dataStart + (uint64_t(block) << d.blockBits));
    uint64_t seen = 0;
    while (seen < values) {
        int length;
        const int s = reader.symbol(length);
        if (s == TbDamaged) return false;
        seen += d.symbols[s].length + 1;
        reader.consume(length);
    }
    return true;
}

// The symbol of a checked block that holds the value at offset; offset
// becomes the value's place among the symbol's values.
template <bool Inside>
[[gnu::always_inline]] inline int findSymbol(const TbPairs& d, const TbFileView& file, uint64_t start,
                                             int64_t& offset) {
    CodeReader<false, Inside> reader(d, file, start);
    for (;;) {
        if (d.oneBitValues && int64_t(reader.code) < 0) {
            // A run of the 1-bit code: the window's leading ones (the bits not
            // yet loaded are zeros), at most 32 at a time.
            const int run = std::min(std::countl_one(reader.code), 32);
            const int64_t runValues = int64_t(run) * d.oneBitValues;
            if (offset >= runValues) {
                offset -= runValues;
                reader.consume(run);
                continue;
            }
            offset %= d.oneBitValues;
            return d.shortCode[ShortCodes - 1].code >> 4;
        }
        const TbShortCode quick = d.shortCode[reader.code >> (64 - TbShortBits)];
        int length, s, values;
        if (quick.code) {
            if (offset >= quick.run >> 4) {
                offset -= quick.run >> 4;
                reader.consume(quick.run & 15);
                continue;
            }
            length = quick.code & 15;
            s = quick.code >> 4;
            values = d.symbols[s].length + 1;
        } else {
            s = reader.symbol(length);
            values = d.symbols[s].length + 1;
        }
        if (offset < values) return s;
        offset -= values;
        reader.consume(length);
    }
}

}  // namespace

uint64_t TbPairs::indexTableBytes() const {
    if (constant) return 0;
    return 6 * ((tableSize + (uint64_t(1) << indexBits) - 1) >> indexBits);
}

bool readPairsHeader(TbCursor& c, uint64_t tableSize, bool dtz, TbPairs& d) {
    d = TbPairs{};
    d.tableSize = tableSize;
    d.flags = c.u8();
    if (d.flags & 0x80) {
        d.constant = true;
        const uint8_t value = c.u8();
        d.constantValue = dtz ? 0 : value;
        return c.ok && (dtz || value <= 4);
    }
    d.blockBits = c.u8();
    d.indexBits = c.u8();
    const uint8_t extraBlocks = c.u8();
    if (!c.need(4)) return false;
    d.dataBlocks = c.file.u32le(c.at);
    c.skip(4);
    d.maxLength = c.u8();
    d.minLength = c.u8();
    if (!c.ok || d.blockBits < 3 || d.blockBits > 24 || d.indexBits < 1 || d.indexBits > 40 || d.minLength < 1 ||
        d.maxLength < d.minLength || d.maxLength > 32 || d.dataBlocks == 0)
        return false;
    d.sizedBlocks = d.dataBlocks + extraBlocks;
    const int h = d.maxLength - d.minLength + 1;
    d.lowestSymbol = c.at;
    c.skip(2 * uint64_t(h));
    if (!c.need(2)) return false;
    d.symbolCount = c.file.u16le(c.at);
    c.skip(2);
    d.symbolRecords = c.at;
    c.skip(3 * uint64_t(d.symbolCount) + (d.symbolCount & 1));
    if (!c.ok || d.symbolCount == 0 || d.symbolCount > 4096) return false;
    if (!buildBases(c.file, d) || !measureSymbols(c.file, dtz, d)) return false;
    buildShortCodes(d);
    d.checkedBlocks.assign((d.dataBlocks + 63) / 64, 0);
    return true;
}

bool pairsFitFile(const TbPairs& d, const TbFileView& file) {
    if (d.constant) return true;
    return file.holds(d.indexTable, d.indexTableBytes()) && file.holds(d.sizeTable, d.sizeTableBytes()) &&
           file.holds(d.dataStart, d.dataBytes());
}

int pairsValue(TbPairs& d, const TbFileView& file, uint64_t idx) {
    if (d.constant) return d.constantValue;
    if (idx >= d.tableSize) return TbDamaged;
    const uint64_t entry = d.indexTable + 6 * (idx >> d.indexBits);
    const uint64_t half = uint64_t(1) << (d.indexBits - 1);
    int64_t offset = int64_t(idx & (2 * half - 1)) - int64_t(half) + file.u16le(entry + 4);
    uint32_t block = file.u32le(entry);
    if (block >= d.sizedBlocks) return TbDamaged;
    // Walk from the indexed block to the one holding the value.
    for (int steps = 0;; ++steps) {
        if (steps > MaxBlockWalk) return TbDamaged;
        if (offset < 0) {
            if (block == 0) return TbDamaged;
            --block;
            offset += int64_t(file.u16le(d.sizeTable + 2 * uint64_t(block))) + 1;
            continue;
        }
        const int64_t inBlock = file.u16le(d.sizeTable + 2 * uint64_t(block));
        if (offset <= inBlock) break;
        offset -= inBlock + 1;
        if (++block >= d.sizedBlocks) return TbDamaged;
    }
    if (block >= d.dataBlocks) return TbDamaged;
    uint64_t& checked = d.checkedBlocks[block / 64];
    const uint64_t bit = uint64_t(1) << (block % 64);
    if (!(checked & bit)) {
        if (!blockDecodesWhole(d, file, block)) return TbDamaged;
        checked |= bit;
    }
    const uint64_t start = d.dataStart + (uint64_t(block) << d.blockBits);
    int s;
    if (file.holds(start, (uint64_t(1) << d.blockBits) + 8)) s = findSymbol<true>(d, file, start, offset);
    else s = findSymbol<false>(d, file, start, offset);
    // Down the pair tree until all values below are the one sought.
    const TbSymbol* symbols = d.symbols.data();
    while (symbols[s].value == TbSymbol::Mixed) {
        const TbSymbol& pair = symbols[s];
        if (offset <= pair.leftLength) {
            s = pair.left;
        } else {
            offset -= pair.leftLength + 1;
            s = pair.right;
        }
    }
    return symbols[s].value;
}
