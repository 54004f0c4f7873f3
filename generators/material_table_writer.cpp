// Writes the material table to the file named by its argument: 8 bytes an
// entry in index order, little-endian whatever the machine that runs this, so
// that a cross build compiles in the same bytes.
//
//   material_table_writer OUTPUT
#include <cstdio>
#include <string>
#include <vector>

#include "eval/material_table.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: material_table_writer OUTPUT\n");
        return 2;
    }
    std::vector<MaterialEntry> table(MaterialEntryCount);
    computeMaterialTable(table.data());
    std::vector<unsigned char> bytes;
    bytes.reserve(table.size() * sizeof(MaterialEntry));
    for (const MaterialEntry& e : table) {
        const auto score = static_cast<uint16_t>(e.materialScore);
        const unsigned char entry[8] = {static_cast<unsigned char>(score & 0xFF), static_cast<unsigned char>(score >> 8),
                                        e.whiteScale, e.blackScale, e.phase, e.whitePieces, e.blackPieces, e.flags};
        bytes.insert(bytes.end(), entry, entry + 8);
    }
    // Written beside and renamed, so that a failed run leaves no partial table
    // that the build would take for an up-to-date one.
    const std::string partial = std::string(argv[1]) + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr) written = std::fclose(out) == 0 && written;
    std::remove(argv[1]);  // where renaming does not replace a file
    if (!written || std::rename(partial.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
