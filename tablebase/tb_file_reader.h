// Reads inside a mapped table file: every read is checked against its size.
#pragma once

#include <cstdint>
#include <cstring>

struct TbFileView {
    const uint8_t* data;
    uint64_t size;

    bool holds(uint64_t offset, uint64_t bytes) const { return offset <= size && bytes <= size - offset; }
    // The callers have checked holds(offset, n) first.
    uint8_t u8(uint64_t offset) const { return data[offset]; }
    uint16_t u16le(uint64_t offset) const { return uint16_t(data[offset] | data[offset + 1] << 8); }
    uint32_t u32le(uint64_t offset) const {
        return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
               uint32_t(data[offset + 3]) << 24;
    }
    // Big-endian words of the compressed blocks; bytes past the file's end
    // read as zero (a block's last code may end in the final bytes).
    uint64_t beBytes(uint64_t offset, int bytes) const {
        uint64_t v = 0;
        if (holds(offset, 8)) {
            std::memcpy(&v, data + offset, 8);
            return __builtin_bswap64(v) >> (64 - 8 * bytes);
        } else {
            for (int i = 0; i < bytes; ++i) v = v << 8 | (offset + i < size ? data[offset + i] : 0);
        }
        return v;
    }
    // The same where the caller has checked holds(offset, 8).
    uint64_t beBytesInside(uint64_t offset, int bytes) const {
        uint64_t v;
        std::memcpy(&v, data + offset, 8);
        return __builtin_bswap64(v) >> (64 - 8 * bytes);
    }
};

// A forward cursor over a file's header; any read past the end clears ok.
struct TbCursor {
    TbFileView file;
    uint64_t at;
    bool ok = true;

    bool need(uint64_t bytes) {
        if (!file.holds(at, bytes)) ok = false;
        return ok;
    }
    uint8_t u8() { return need(1) ? file.u8(at++) : 0; }
    uint8_t peek(uint64_t ahead) { return file.holds(at + ahead, 1) ? file.u8(at + ahead) : (ok = false, 0); }
    void skip(uint64_t bytes) {
        if (need(bytes)) at += bytes;
    }
    void alignTo(uint64_t power) { at = (at + power - 1) & ~(power - 1); }
};
