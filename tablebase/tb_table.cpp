// Table file headers: the piece order and groups of each stored table, the
// compressed streams, the DTZ value maps and the layout of their parts; and
// the lookup of a position's value.
#include "tablebase/tb_table.h"

#include <algorithm>

#include "tablebase/tb_checksum.h"

namespace {

// Opens one table file, checks it, and turns a board into the value stored for it. openTableFile
// tests the magic, size and check sum, then readLayout walks one cursor through the header in file
// order, so each read depends on those before it. That pass fills the encodings, streams, value
// maps and offsets in TbTableFile, and records which colour the file calls white. tableValue may
// run only after a successful open: it views the board in the file's colours, collects squares in
// the listed piece order, computes an index and has the stream decoded there.
constexpr uint8_t WdlMagic[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr uint8_t DtzMagic[4] = {0xD7, 0x66, 0x0C, 0xA5};
constexpr const char PieceLetters[] = " PNBRQK";

int typeOfLetter(char c) {
    for (int t = TbPawn; t <= TbKing; ++t)
        if (PieceLetters[t] == c) return t;
    return 0;
}

// The header's piece list must hold the material (in either colour order),
// led by the groups the index expects; fills tableWhite from the first list.
bool checkPieceList(const uint8_t* pieces, const TbMaterial& m, bool leadingPawns, uint8_t* tableWhite) {
    uint8_t count[2][7] = {};
    for (int i = 0; i < m.pieces; ++i) {
        const int type = pieces[i] & 7;
        // Bit 3 is the colour and the low three bits the type: 14 is side 1's king. Types 0 and 7
        // are refused before they count.
        if (type < TbPawn || type > TbKing || (pieces[i] & ~15)) return false;
        ++count[pieces[i] >> 3][type];
    }
    bool same = true, swapped = true;
    for (int c = 0; c < 2; ++c)
        for (int t = 1; t < 7; ++t) {
            same &= count[c][t] == m.count[c][t];
            swapped &= count[c][t] == m.count[c ^ 1][t];
        }
    if (!same && !swapped) return false;
    if (tableWhite != nullptr)
        for (int t = 1; t < 7; ++t) tableWhite[t] = count[0][t];
    // Equal pieces stand together; the leading ones are unique (pawnless) or
    // the leading pawns followed by the other side's pawns.
    for (int i = 1; i < m.pieces; ++i)
        if (pieces[i] != pieces[i - 1])
            for (int j = 0; j < i - 1; ++j)
                if (pieces[j] == pieces[i]) return false;
    if (!leadingPawns) {
        // m.leading is 2 only when the kings are the sole unique pieces, so the test then forces
        // the two kings to the front.
        for (int i = 0; i < m.leading; ++i)
            if (count[pieces[i] >> 3][pieces[i] & 7] != 1) return false;
        return true;
    }
    for (int i = 0; i < m.leadPawns; ++i)
        if (pieces[i] != pieces[0] || (pieces[0] & 7) != TbPawn) return false;
    for (int i = m.leadPawns; i < m.leadPawns + m.otherPawns; ++i)
        if (pieces[i] != (pieces[0] ^ 8)) return false;
    for (int i = m.leadPawns + m.otherPawns; i < m.pieces; ++i)
        if ((pieces[i] & 7) == TbPawn) return false;
    return true;
}

// The piece lists and orders of one table (one leading file): a byte of
// orders, a second one when both sides have pawns, then the pieces, each byte
// holding side 0 in its low nibble and side 1 in its high one.
bool readPieceLists(TbCursor& c, TbTableFile& t, const TbMaterial& m, int file) {
    const int orderBytes = m.pawns && m.otherPawns ? 2 : 1;
    if (!c.need(orderBytes + m.pieces)) return false;
    for (int s = 0; s < t.sides; ++s) {
        const int shift = 4 * s;
        TbEncoding& e = t.encoding[file][s];
        // A byte 0xE6 gives side 0 the code 6 and side 1 the code 14, the two kings. Both sides
        // share these bytes, so the cursor skips them once, after the loop.
        for (int i = 0; i < m.pieces; ++i) e.pieces[i] = (c.peek(orderBytes + i) >> shift) & 15;
        if (!checkPieceList(e.pieces, m, m.pawns, file == 0 && s == 0 ? t.tableWhite : nullptr)) return false;
        // tableValue reads the leading pawn's colour from encoding[0][0] before it knows the file,
        // so all lists must start with the same pawn.
        if (e.pieces[0] != t.encoding[0][0].pieces[0] && m.pawns) return false;
        const int order = (c.peek(0) >> shift) & 15;
        const bool placed = m.pawns ? setUpPawnEncoding(e, m.pieces, m.leadPawns, m.otherPawns, order,
                                                       m.otherPawns ? (c.peek(1) >> shift) & 15 : 15, file)
                                    : setUpPieceEncoding(e, m.pieces, m.leading, order);
        if (!placed || e.size == 0 || e.size > (uint64_t(1) << 50)) return false;
    }
    c.skip(orderBytes + m.pieces);
    return c.ok;
}

// The four value maps of a DTZ table (one per result class), in bytes or in
// 16-bit words.
bool readDtzMaps(TbCursor& c, TbTableFile& t, int file) {
    const uint8_t flags = t.dtzFlags[file];
    if (!(flags & 2)) return true;
    t.wideMap[file] = (flags & 16) != 0;
    if (t.wideMap[file]) c.alignTo(2);
    for (int i = 0; i < 4; ++i) {
        if (t.wideMap[file]) {
            if (!c.need(2)) return false;
            t.mapCount[file][i] = c.file.u16le(c.at);
            // The entries follow their count word: a count of 3 at offset 100 puts them at 102 and
            // the next map at 108.
            t.mapEntries[file][i] = c.at + 2;
            c.skip(2 + 2 * uint64_t(t.mapCount[file][i]));
        } else {
            t.mapCount[file][i] = c.u8();
            t.mapEntries[file][i] = c.at;
            c.skip(t.mapCount[file][i]);
        }
    }
    return c.ok;
}

bool readLayout(TbTableFile& t, const TbMaterial& m, const char*& why) {
    TbCursor c{t.view, 4};
    const uint8_t flags = c.u8();
    why = "the header does not fit the file";
    if (!c.ok) return false;
    why = "the header does not match the file's name";
    if (((flags & 2) != 0) != m.pawns) return false;
    t.files = m.pawns ? 4 : 1;
    t.sides = !t.dtz && (flags & 1) ? 2 : 1;
    // A one-sided WDL file serves symmetric materials only: there tableValue swaps colours when
    // Black is to move, so side 0 covers both.
    if (!t.dtz && !(flags & 1) && !m.symmetric) return false;
    for (int f = 0; f < t.files; ++f)
        if (!readPieceLists(c, t, m, f)) return false;
    c.alignTo(2);
    why = "the header does not fit the file";
    for (int f = 0; f < t.files; ++f)
        for (int s = 0; s < t.sides; ++s) {
            if (!readPairsHeader(c, t.encoding[f][s].size, t.dtz, t.pairs[f][s])) {
                why = c.ok ? "a value dictionary is damaged" : "the header does not fit the file";
                return false;
            }
            if (t.dtz) t.dtzFlags[f] = t.pairs[f][s].flags;
        }
    if (t.dtz)
        for (int f = 0; f < t.files; ++f)
            if (!readDtzMaps(c, t, f)) return false;
    c.alignTo(2);
    // The parts lie by kind: all index tables, then all size tables, then all data. One combined
    // loop over the tables would give wrong offsets.
    for (int f = 0; f < t.files; ++f)
        for (int s = 0; s < t.sides; ++s) {
            t.pairs[f][s].indexTable = c.at;
            c.skip(t.pairs[f][s].indexTableBytes());
        }
    for (int f = 0; f < t.files; ++f)
        for (int s = 0; s < t.sides; ++s) {
            t.pairs[f][s].sizeTable = c.at;
            c.skip(t.pairs[f][s].sizeTableBytes());
        }
    for (int f = 0; f < t.files; ++f)
        for (int s = 0; s < t.sides; ++s) {
            TbPairs& p = t.pairs[f][s];
            if (!p.constant) c.alignTo(64);
            p.dataStart = c.at;
            c.skip(p.dataBytes());
            if (!c.ok || !pairsFitFile(p, t.view)) return false;
        }
    return c.ok;
}

// Squares of every piece of the list from squares[n] on, as the table sees
// the board: each entry starts a group of its pieces.
[[gnu::always_inline]] inline bool collectSquares(const TbBoard& b, const uint8_t* pieces, int count, int colourFlip,
                                                  int squareFlip, int* squares, int n) {
    // n jumps by whole groups. For the list K, k, N, N it takes one square each for the kings,
    // then both knights from n = 2, and stops at 4. A missing or surplus piece returns false
    // before squares can overrun.
    while (n < count) {
        const int code = pieces[n] ^ colourFlip;
        Bitboard bb = b.pieces(code >> 3, code & 7);
        if (!bb) return false;
        do {
            if (n >= count) return false;
            squares[n++] = popLowest(bb) ^ squareFlip;
        } while (bb);
    }
    return true;
}

}  // namespace

bool hasTableMagic(const uint8_t* bytes, bool dtz) {
    const uint8_t* magic = dtz ? DtzMagic : WdlMagic;
    return std::equal(magic, magic + 4, bytes);
}

bool parseTableName(const char* name, int length, TbMaterial& m) {
    m = TbMaterial{};
    int side = 0;
    for (int i = 0; i < length; ++i) {
        if (name[i] == 'v') {
            if (side == 1 || i == 0) return false;
            side = 1;
            continue;
        }
        const int type = typeOfLetter(name[i]);
        if (type == 0) return false;
        ++m.count[side][type];
        ++m.pieces;
    }
    if (side != 1 || m.count[0][TbKing] != 1 || m.count[1][TbKing] != 1 || m.pieces > TbMaxPieces || m.pieces < 3)
        return false;
    m.symmetric = std::equal(m.count[0], m.count[0] + 7, m.count[1]);
    const int white = m.count[0][TbPawn], black = m.count[1][TbPawn];
    m.pawns = white + black > 0;
    if (m.pawns) {
        // White 2 and black 1 give leadPawns 1 and otherPawns 2; white 0 and black 3 give 3 and 0.
        m.leadPawns = white == 0 ? black : black == 0 ? white : std::min(white, black);
        m.otherPawns = white + black - m.leadPawns;
    } else {
        int unique = 0;
        // Kings count too, so unique is at least 2: KQvK reaches 3, KNNvK only 2.
        for (int c = 0; c < 2; ++c)
            for (int t = 1; t < 7; ++t) unique += m.count[c][t] == 1;
        m.leading = unique >= 3 ? 3 : 2;
    }
    return true;
}

// Four bits per count, kings left out. KQvKR sets bit 16 for the queen and bit 32 for the rook;
// swapped, the rook is bit 12 and the queen bit 36.
uint64_t materialKey(const uint8_t count[2][7], bool swapSides) {
    uint64_t key = 0;
    for (int c = 0; c < 2; ++c)
        for (int t = TbPawn; t <= TbQueen; ++t) key |= uint64_t(count[c ^ swapSides][t]) << (20 * c + 4 * (t - 1));
    return key;
}

uint64_t materialKey(const TbBoard& b, bool swapSides) {
    uint8_t count[2][7] = {};
    for (int c = 0; c < 2; ++c)
        for (int t = TbPawn; t <= TbQueen; ++t) count[c][t] = uint8_t(__builtin_popcountll(b.pieces(c, t)));
    return materialKey(count, swapSides);
}

bool openTableFile(const char* path, bool dtz, const TbMaterial& m, TbTableFile& t, const char*& why) {
    closeTableFile(t);
    t.dtz = dtz;
    why = "it cannot be mapped";
    if (!mapFile(path, t.mapping)) return false;
    t.view = TbFileView{t.mapping.data, t.mapping.size};
    bool ok;
    // Five bytes cover the magic and the flag byte after it; the size test comes first so that no
    // short file is read past its end.
    if (!t.view.holds(0, 5) || !hasTableMagic(t.view.data, dtz)) {
        why = "wrong magic number";
        ok = false;
    } else if (t.view.size % 64 != 16) {
        why = "its size does not fit a table";
        ok = false;
    } else if (t.view.size <= tbChecksumLimit && !tableChecksumMatches(t.view.data, t.view.size)) {
        why = "its check sum does not match its bytes";
        ok = false;
    } else {
        ok = readLayout(t, m, why);
    }
    if (!ok) {
        closeTableFile(t);
        return false;
    }
    // The key of the file's white side as White: the first side's counts as
    // the file lists them, the rest of the material as the other side.
    const bool nameOrder = std::equal(t.tableWhite + 1, t.tableWhite + 7, m.count[0] + 1);
    // If the file of a KQvKR entry lists the rook side as side 0, nameOrder is false and the key
    // is that of KRvKQ.
    t.tableKey = materialKey(m.count, !nameOrder);
    return true;
}

void closeTableFile(TbTableFile& t) {
    unmapFile(t.mapping);
    // The offsets in pairs belong to the bytes just unmapped, so view and pairs are reset
    // together.
    t.view = TbFileView{};
    for (auto& file : t.pairs)
        for (TbPairs& p : file) p = TbPairs{};
}

int tableValue(TbTableFile& t, const TbMaterial& m, const TbBoard& b, uint64_t key, int* fileOut) {
    // flip means White on the board plays the side the file calls black. A symmetric material has
    // one key for both orders, so there the side to move decides and Black to move is seen as
    // White.
    const bool flip = m.symmetric ? b.side == Black : key != t.tableKey;
    // XOR with 56 mirrors the rank and keeps the file: square 8 becomes 48.
    const int colourFlip = flip ? 8 : 0, squareFlip = flip ? 56 : 0;
    const int side = b.side ^ int(flip);
    int squares[TbMaxPieces];
    int n = 0;
    int file = 0;
    if (m.pawns) {
        const int lead = t.encoding[0][0].pieces[0] ^ colourFlip;
        // The leading pawns come first because their file selects the encoding and thus the order
        // of the other pieces.
        for (Bitboard bb = b.pieces(lead >> 3, lead & 7); bb;) {
            if (n >= m.leadPawns) return TbDamaged;
            squares[n++] = popLowest(bb) ^ squareFlip;
        }
        if (n != m.leadPawns) return TbDamaged;
        file = leadingPawnFile(squares, m.leadPawns);
    }
    if (t.dtz) {
        // Bit 0 of the flags names the side to move that the file holds: with 1 stored, side 0
        // gets TbNotStored. A symmetric pawnless table answers both.
        if ((t.dtzFlags[file] & 1) != side && (m.pawns || !m.symmetric)) return TbNotStored;
    } else if (side >= t.sides) {
        return TbNotStored;
    }
    const int stored = t.dtz ? 0 : side;
    const TbEncoding& e = t.encoding[file][stored];
    if (!collectSquares(b, e.pieces, m.pieces, colourFlip, squareFlip, squares, n)) return TbDamaged;
    const uint64_t idx = m.pawns ? pawnIndex(e, m.pieces, m.leadPawns, m.otherPawns, squares)
                                 : pieceIndex(e, m.pieces, m.leading, squares);
    if (idx == TbBadIndex) return TbDamaged;
    if (fileOut != nullptr) *fileOut = file;
    return pairsValue(t.pairs[file][stored], t.view, idx);
}
