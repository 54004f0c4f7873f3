// Writes the tables the engine compiles in: the material table (8 bytes an
// entry in index order), the KPK table and the sliding attack table (8-byte
// words in index order), each little-endian whatever the machine that runs
// this, so that a cross build compiles in the same bytes.
//
//   table_writer MATERIAL_OUTPUT KPK_OUTPUT SLIDER_OUTPUT
#include <cstdio>
#include <string>
#include <vector>

#include "board/tables_build.h"
#include "eval/endgame.h"
#include "eval/material_table.h"

namespace {

void appendLittleEndian(std::vector<unsigned char>& bytes, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Written beside and renamed, so that a failed run leaves no partial table
// that the build would take for an up-to-date one.
bool writeFile(const char* path, const std::vector<unsigned char>& bytes) {
    const std::string partial = std::string(path) + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr) written = std::fclose(out) == 0 && written;
    std::remove(path);  // where renaming does not replace a file
    if (written && std::rename(partial.c_str(), path) == 0) return true;
    std::perror(path);
    std::remove(partial.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: table_writer MATERIAL_OUTPUT KPK_OUTPUT SLIDER_OUTPUT\n");
        return 2;
    }
    std::vector<MaterialEntry> material(MaterialEntryCount);
    computeMaterialTable(material.data());
    std::vector<unsigned char> bytes;
    bytes.reserve(material.size() * sizeof(MaterialEntry));
    for (const MaterialEntry& e : material) {
        appendLittleEndian(bytes, static_cast<uint16_t>(e.materialScore), 2);
        for (uint8_t byte : {e.whiteScale, e.blackScale, e.phase, e.whitePieces, e.blackPieces, e.flags})
            bytes.push_back(byte);
    }
    if (!writeFile(argv[1], bytes)) return 1;

    static uint64_t kpk[2][64][64];
    solveKpk(kpk);
    bytes.clear();
    for (const auto& side : kpk)
        for (const auto& pawn : side)
            for (uint64_t word : pawn) appendLittleEndian(bytes, word, 8);
    if (!writeFile(argv[2], bytes)) return 1;

    computeSliderOffsets();
    std::vector<Bitboard> attacks(SliderTableEntries);
    fillSliderAttackTable(attacks.data());
    bytes.clear();
    for (Bitboard word : attacks) appendLittleEndian(bytes, word, 8);
    return writeFile(argv[3], bytes) ? 0 : 1;
}
