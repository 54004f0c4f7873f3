// CityHash (Pike and Alakuijala's public hash family), only the parts the
// table files' check sum uses: the CRC-mixing 256-bit hash of each chunk and
// the 128-bit hash of their results. Loads are little-endian, as on x86-64.
#include "tablebase/tb_checksum.h"

#include <cstring>
#include <vector>

namespace {

// Recomputes the check sum at the end of a table file and compares it with the stored one.
// tableChecksumMatches hashes the data before it chunk by chunk with hashCrc256, then hashes the
// joined results down to 128 bits, through hash128 for a short list and hashCrc256 for a long one.
// The constants, rotations and statement order all define the hash: changing one makes intact
// files fail.
constexpr uint64_t K0 = 0xc3a5c85c97cb3127ULL;
constexpr uint64_t K1 = 0xb492b66fbe98f273ULL;
constexpr uint64_t K2 = 0x9ae16a3b2f90404fULL;
constexpr uint64_t K3 = 0xc949d7c7509e6557ULL;
constexpr uint64_t ChunkBytes = uint64_t(1) << 24;

struct Pair {
    uint64_t low, high;
};

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    // Copying allows any alignment, which the loads counted back from the end of the data need.
    std::memcpy(&v, p, 8);
    return v;
}
uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint64_t rotate(uint64_t v, int shift) { return shift == 0 ? v : (v >> shift) | (v << (64 - shift)); }
uint64_t shiftMix(uint64_t v) { return v ^ (v >> 47); }

uint64_t hash16(uint64_t low, uint64_t high) {
    constexpr uint64_t Mul = 0x9ddfea08eb382d69ULL;
    uint64_t a = (low ^ high) * Mul;
    a ^= a >> 47;
    uint64_t b = (high ^ a) * Mul;
    b ^= b >> 47;
    return b * Mul;
}

uint64_t hashUpTo16(const uint8_t* s, uint64_t len) {
    if (len > 8) {
        // The two loads overlap below 16 bytes and so cover any length from 9 up: for 10 bytes
        // they read 0-7 and 2-9.
        const uint64_t a = load64(s), b = load64(s + len - 8);
        return hash16(a, rotate(b + len, int(len))) ^ b;
    }
    if (len >= 4) return hash16(len + (uint64_t(load32(s)) << 3), load32(s + len - 4));
    if (len > 0) {
        // For one to three bytes, the first, middle and last are read; they coincide when there is
        // only one.
        const uint32_t y = uint32_t(s[0]) + (uint32_t(s[len >> 1]) << 8);
        const uint32_t z = uint32_t(len) + (uint32_t(s[len - 1]) << 2);
        return shiftMix(y * K2 ^ z * K3) * K2;
    }
    return K2;
}

Pair weakHash32(const uint8_t* s, uint64_t a, uint64_t b) {
    const uint64_t w = load64(s), x = load64(s + 8), y = load64(s + 16), z = load64(s + 24);
    a += w;
    b = rotate(b + a + z, 21);
    const uint64_t c = a;
    a += x;
    a += y;
    b += rotate(a, 44);
    return {a + z, b + c};
}

Pair murmur(const uint8_t* s, uint64_t len, Pair seed) {
    uint64_t a = seed.low, b = seed.high, c, d;
    if (len <= 16) {
        a = shiftMix(a * K1) * K1;
        c = b * K1 + hashUpTo16(s, len);
        // Below 8 bytes a full load would run past the input, so c stands in.
        d = shiftMix(a + (len >= 8 ? load64(s) : c));
    } else {
        // The last 16 bytes are mixed in here, so the loop below may stop short of them. With 40
        // bytes it runs for left = 24 and 8, covering bytes 0-31, while these loads cover 24-39.
        // left is signed because it ends at or below zero.
        c = hash16(load64(s + len - 8) + K1, a);
        d = hash16(b + len, c + load64(s + len - 16));
        a += d;
        for (int64_t left = int64_t(len) - 16; left > 0; left -= 16, s += 16) {
            a ^= shiftMix(load64(s) * K1) * K1;
            a *= K1;
            b ^= a;
            c ^= shiftMix(load64(s + 8) * K1) * K1;
            c *= K1;
            d ^= c;
        }
    }
    a = hash16(a, c);
    b = hash16(d, b);
    return {a ^ b, hash16(b, a)};
}

Pair hash128WithSeed(const uint8_t* s, uint64_t len, Pair seed) {
    if (len < 128) return murmur(s, len, seed);
    uint64_t x = seed.low, y = seed.high, z = len * K1;
    Pair v, w;
    v.low = rotate(y ^ K1, 49) * K1 + load64(s);
    v.high = rotate(v.low, 42) * K1 + load64(s + 8);
    w.low = rotate(y + z, 35) * K1 + x;
    w.high = rotate(x + load64(s + 88), 53) * K1;
    auto round = [&] {
        x = rotate(x + y + v.low + load64(s + 8), 37) * K1;
        y = rotate(y + v.high + load64(s + 48), 42) * K1;
        x ^= w.high;
        y += v.low + load64(s + 40);
        z = rotate(z + w.low, 33) * K1;
        v = weakHash32(s, v.high * K1, x + w.low);
        w = weakHash32(s + 32, z + w.high, y + load64(s + 16));
        std::swap(z, x);
        s += 64;
    };
    do {
        round();
        round();
        len -= 128;
    } while (len >= 128);
    x += rotate(v.low + z, 49) * K0;
    z += rotate(w.low, 37) * K0;
    // Takes the tail in 32-byte blocks backwards from its end. The last block may begin before s,
    // which is still inside the input because at least 128 bytes were consumed: a tail of 40 reads
    // from s + 8, then s - 24.
    for (uint64_t done = 0; done < len;) {
        done += 32;
        y = rotate(x + y, 42) * K0 + v.high;
        w.low += load64(s + len - done + 16);
        x = x * K0 + w.low;
        z += w.high + load64(s + len - done);
        w.high += v.low;
        v = weakHash32(s + len - done, v.low + z, v.high);
    }
    x = hash16(x, v.low);
    y = hash16(y + z, w.low);
    return {hash16(x + v.high, w.high) + y, hash16(x + w.high, y + v.high)};
}

Pair hash128(const uint8_t* s, uint64_t len) {
    // The first 16 bytes become the seed and are not hashed again as data.
    if (len >= 16) return hash128WithSeed(s + 16, len - 16, {load64(s) ^ K3, load64(s + 8)});
    // The whole input fits into the seed, so the body is empty and the null pointer is never read.
    if (len >= 8) return hash128WithSeed(nullptr, 0, {load64(s) ^ (len * K0), load64(s + len - 8) ^ K1});
    return hash128WithSeed(s, len, {K0, K1});
}

// CRC-32C of eight bytes, as the SSE 4.2 instruction computes it.
uint64_t crc32c(uint64_t crc, uint64_t value) {
#ifdef __SSE4_2__
    return __builtin_ia32_crc32di(crc, value);
#else
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, applying the
            // polynomial without a branch.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1)));
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = uint32_t(crc);
    for (int k = 0; k < 8; ++k, value >>= 8) c = table[(c ^ value) & 0xFF] ^ (c >> 8);
    return c;
#endif
}

// The 256-bit hash of at least 240 bytes.
void hashCrc256Long(const uint8_t* s, uint64_t len, uint32_t seed, uint64_t* result) {
    // The fixed loads here reach byte 191, and the loop below runs before it tests its count. With
    // fewer than 240 bytes, rounds would start at 0 and wrap.
    uint64_t a = load64(s + 56) + K0;
    uint64_t b = load64(s + 96) + K0;
    uint64_t c = result[0] = hash16(b, len);
    uint64_t d = result[1] = load64(s + 120) * K0 + len;
    uint64_t e = load64(s + 184) + seed;
    uint64_t f = seed, g = 0, h = 0, i = 0, j = 0;
    uint64_t t = c + d;
    auto chunk = [&](uint64_t multiplier, int z) {
        const uint64_t oldA = a;
        // z = 1 flips the lowest bit of each rotation, here 41 to 40.
        a = rotate(b, 41 ^ z) * multiplier + load64(s);
        b = rotate(c, 27 ^ z) * multiplier + load64(s + 8);
        c = rotate(d, 41 ^ z) * multiplier + load64(s + 16);
        d = rotate(e, 33 ^ z) * multiplier + load64(s + 24);
        e = rotate(t, 25 ^ z) * multiplier + load64(s + 32);
        t = oldA;
        f = crc32c(f, a);
        g = crc32c(g, b);
        h = crc32c(h, c);
        i = crc32c(i, d);
        j = crc32c(j, e);
        s += 40;
    };
    uint64_t rounds = len / 240;
    len -= rounds * 240;
    do {
        // Three passes of two 40-byte chunks make up the 240 bytes of a round.
        for (int k = 0; k < 3; ++k) {
            chunk(1, 1);
            chunk(K0, 0);
        }
    } while (--rounds > 0);
    for (; len >= 40; len -= 40) chunk(K0, 0);
    if (len > 0) {
        // Steps back so that the final chunk ends with the input, rereading some bytes: 15 left
        // over start at s - 25.
        s = s + len - 40;
        chunk(K0, 0);
    }
    // The CRC values fit in 32 bits, so this packs i above j in one word; h and g are joined
    // likewise.
    j += i << 32;
    a = hash16(a, j);
    h += g << 32;
    b += h;
    c = hash16(c, f) + i;
    d = hash16(d, e + result[0]);
    j += e;
    i += hash16(h, t);
    e = hash16(a, d) + j;
    f = hash16(b, c) + a;
    g = hash16(j, i) + c;
    result[0] = e + f + g + h;
    a = shiftMix((a + g) * K0) * K0 + b;
    result[1] += a + result[0];
    a = shiftMix(a * K0) * K0 + c;
    result[2] = a + result[1];
    a = shiftMix((a + e) * K0) * K0;
    result[3] = a + result[2];
}

void hashCrc256(const uint8_t* s, uint64_t len, uint64_t* result) {
    if (len >= 240) return hashCrc256Long(s, len, 0, result);
    uint8_t padded[240] = {};
    std::memcpy(padded, s, len);
    // The length goes into the seed because padding hides it: otherwise an input and the same
    // input with a zero byte added would hash alike.
    hashCrc256Long(padded, 240, ~uint32_t(len), result);
}

}  // namespace

uint64_t tbChecksumLimit = uint64_t(64) << 20;

bool tableChecksumMatches(const uint8_t* data, uint64_t size) {
    // Also ensures that size is at least 16, so the subtraction below cannot wrap: 80 passes, 64
    // and 0 do not.
    if (size % 64 != 16) return false;
    const uint64_t hashed = size - 16;
    // Rounds up, so 40 MB gives three chunks, the last of 8 MB.
    const uint64_t chunks = (hashed + ChunkBytes - 1) / ChunkBytes;
    std::vector<uint64_t> results(4 * chunks);
    for (uint64_t k = 0; k < chunks; ++k) {
        const uint64_t start = k * ChunkBytes;
        hashCrc256(data + start, std::min(ChunkBytes, hashed - start), &results[4 * k]);
    }
    std::vector<uint8_t> bytes(results.size() * 8);
    std::memcpy(bytes.data(), results.data(), bytes.size());
    uint64_t sum[2];
    // Each chunk adds 32 bytes: 28 chunks give 896 and take this branch, 29 give 928 and take the
    // other.
    if (bytes.size() <= 900) {
        const Pair p = hash128(bytes.data(), bytes.size());
        sum[0] = p.low;
        sum[1] = p.high;
    } else {
        uint64_t wide[4];
        hashCrc256(bytes.data(), bytes.size(), wide);
        sum[0] = wide[2];
        sum[1] = wide[3];
    }
    return load64(data + hashed) == sum[0] && load64(data + hashed + 8) == sum[1];
}
