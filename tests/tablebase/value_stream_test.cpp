// The compressed value streams: each value the seeking decoder finds (the
// index table, the block walk, the short codes and their runs, the pair
// tree) must equal the one a plain decode of the whole stream gives, block
// after block, each symbol expanded in full.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tablebase/tb_table.h"

namespace {

struct Expanded {
    std::vector<int> values;
    bool ok = true;
};

// The values of symbol s, from its record in the file: two 12-bit halves,
// the right one 0xFFF for a leaf, whose value is the left one (WDL: its low byte).
void expandSymbol(const TbPairs& d, const TbFileView& f, bool dtz, int s, std::vector<int>& out) {
    const uint64_t r = d.symbolRecords + 3 * uint64_t(s);
    const int left = f.u8(r) | (f.u8(r + 1) & 0x0F) << 8, right = f.u8(r + 2) << 4 | f.u8(r + 1) >> 4;
    if (right == 0xFFF) {
        out.push_back(dtz ? left : left & 0xFF);
        return;
    }
    expandSymbol(d, f, dtz, left, out);
    expandSymbol(d, f, dtz, right, out);
}

// The 64 bits from bit on, first bit highest; bits past the file read as 0.
uint64_t bitsAt(const TbFileView& f, uint64_t bit) {
    unsigned __int128 bytes = 0;
    for (uint64_t i = bit / 8; i < bit / 8 + 9; ++i) bytes = bytes << 8 | (i < f.size ? f.data[i] : 0);
    return uint64_t(bytes >> (8 - bit % 8));
}

Expanded expandStream(const TbPairs& d, const TbFileView& f, bool dtz) {
    Expanded e;
    for (uint32_t block = 0; block < d.dataBlocks && e.values.size() < d.tableSize; ++block) {
        const uint64_t count = uint64_t(f.u16le(d.sizeTable + 2 * uint64_t(block))) + 1;
        uint64_t bit = (d.dataStart + (uint64_t(block) << d.blockBits)) * 8;
        std::vector<int> values;
        while (values.size() < count) {
            const uint64_t window = bitsAt(f, bit);
            int i = 0;
            while (window < d.base[i]) ++i;
            const int length = d.minLength + i;
            const uint64_t s = d.lowest[i] + ((window - d.base[i]) >> (64 - length));
            if (s >= d.symbolCount) return e.ok = false, e;
            expandSymbol(d, f, dtz, int(s), values);
            bit += length;
        }
        values.resize(count);
        e.values.insert(e.values.end(), values.begin(), values.end());
    }
    e.ok = e.values.size() >= d.tableSize;
    return e;
}

class ValueStreams : public ::testing::TestWithParam<std::string> {};

TEST_P(ValueStreams, ValuesAreThoseOfThePlainDecode) {
    initTbIndexTables();
    const std::string name = GetParam();
    const bool dtz = name.ends_with(".rtbz");
    TbMaterial m;
    ASSERT_TRUE(parseTableName(name.c_str(), int(name.find('.')), m));
    TbTableFile t;
    const char* why = "";
    const std::string path = std::string(TOLM_TEST_DATA) + "/syzygy/" + name;
    ASSERT_TRUE(openTableFile(path.c_str(), dtz, m, t, why)) << why;
    int streams = 0;
    for (int file = 0; file < t.files; ++file)
        for (int side = 0; side < t.sides; ++side) {
            TbPairs& d = t.pairs[file][side];
            if (d.constant) continue;
            ++streams;
            const Expanded plain = expandStream(d, t.view, dtz);
            ASSERT_TRUE(plain.ok) << "file " << file << " side " << side;
            // Some 100,000 indices of each stream: an odd step meets every block at changing places.
            const uint64_t step = d.tableSize / 100000 | 1;
            int wrong = 0;
            for (uint64_t idx = 0; idx < d.tableSize; idx += step) {
                const int v = pairsValue(d, t.view, idx);
                if (v != plain.values[idx] && ++wrong <= 5)
                    ADD_FAILURE() << "file " << file << " side " << side << " index " << idx << ": " << v
                                  << " for " << plain.values[idx];
            }
            EXPECT_EQ(wrong, 0);
        }
    EXPECT_GT(streams, 0);
    closeTableFile(t);
}

// Pawnless and pawn tables, WDL and DTZ (12-bit leaves), short and long codes.
INSTANTIATE_TEST_SUITE_P(Tables, ValueStreams,
                         ::testing::Values("KRvK.rtbw", "KBNvK.rtbw", "KPvKP.rtbw", "KRvKP.rtbw", "KQvKR.rtbz",
                                           "KPvKP.rtbz"),
                         [](const auto& info) {
                             std::string n = info.param;
                             n[n.find('.')] = '_';
                             return n;
                         });

}  // namespace
