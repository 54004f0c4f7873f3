// Loading folders of tables: the scan, the material lookup, the lazy mapping
// and the refusal of damaged files.
#include "tablebase/tb_registry.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/output.h"
#include "tablebase/tablebase.h"

// Keeps one entry per material for the tables found in the listed folders, and hands out each file
// mapped on demand. loadTablebases clears the previous set, then scans folder by folder, and
// addFile stores an entry under both colour orders in an open-addressed hash array. A probe goes
// through findTableEntry and then usableTable, which moves a file from Unopened to Ready or
// Dropped; dropDamagedTable moves Ready to Dropped. The slots hold raw pointers to objects owned
// by entries, so a reload invalidates every TbEntry pointer handed out before.
struct TbEntry {
    std::string name;
    TbMaterial material;
    std::string path[2];  // [0] WDL, [1] DTZ; empty when not found
    enum State : uint8_t { Absent, Unopened, Ready, Dropped } state[2] = {Absent, Absent};
    std::unique_ptr<TbTableFile> table[2];
};

uint64_t tablebaseHits = 0;

namespace {

#ifdef _WIN32
constexpr char PathSeparator = ';';
#else
constexpr char PathSeparator = ':';
#endif

constexpr int SlotCount = 8192;  // over twice the keys of every material up to 7 pieces, both orders
// materialKey fills only the low 40 bits, five piece types of 4 bits for two sides, so a real key
// never has all bits set.
constexpr uint64_t EmptyKey = ~uint64_t(0);

struct Slot {
    uint64_t key = EmptyKey;
    TbEntry* entry = nullptr;
};

std::vector<std::unique_ptr<TbEntry>> entries;
std::vector<Slot> slots;
int largestPieces = 0;
bool reportFaults = false;
int filesRefused = 0;

// The shift leaves the top 13 bits of the product, 0 to 8191, which is exactly SlotCount; changing
// the table size means changing the shift too.
size_t slotOf(uint64_t key) { return size_t((key * 0x9E3779B97F4A7C15ULL) >> 51) & (SlotCount - 1); }

TbEntry* lookUp(uint64_t key) {
    if (slots.empty()) return nullptr;
    // Linear probing that wraps from slot 8191 to 0. It ends only at the key or an empty slot, so
    // the array must never fill up.
    for (size_t i = slotOf(key);; i = (i + 1) & (SlotCount - 1)) {
        if (slots[i].key == key) return slots[i].entry;
        if (slots[i].key == EmptyKey) return nullptr;
    }
}

// Overwrites when the key is already there: a symmetric material such as KRvKR has equal keys in
// both orders, and its second insert rewrites the same slot. slots must have been sized first.
void insert(uint64_t key, TbEntry* entry) {
    size_t i = slotOf(key);
    while (slots[i].key != EmptyKey && slots[i].key != key) i = (i + 1) & (SlotCount - 1);
    slots[i] = Slot{key, entry};
}

void refuse(const std::string& path, const char* why) {
    ++filesRefused;
    if (reportFaults) writeOutput("info string tablebase file %s refused: %s\n", path.c_str(), why);
}

// The checks a scan can make without mapping: the size and the magic number.
bool plausibleFile(const std::string& path, bool dtz, uint64_t size) {
    if (size == 0) return refuse(path, "the file is empty"), false;
    if (size % 64 != 16) return refuse(path, "its size does not fit a table"), false;
    uint8_t magic[4] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return refuse(path, "it cannot be opened"), false;
    const size_t got = std::fread(magic, 1, 4, file);
    std::fclose(file);
    if (got != 4 || !hasTableMagic(magic, dtz)) return refuse(path, "wrong magic number"), false;
    return true;
}

void addFile(const std::filesystem::path& file, TablebaseScan& scan) {
    const std::string stem = file.stem().string(), extension = file.extension().string();
    const bool dtz = extension == ".rtbz";
    if (!dtz && extension != ".rtbw") return;
    TbMaterial m;
    if (!parseTableName(stem.c_str(), int(stem.size()), m)) return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return;
    const uint64_t size = std::filesystem::file_size(file, error);
    const std::string path = file.string();
    if (error) return refuse(path, "it cannot be read");
    const uint64_t key = materialKey(m.count, false);
    TbEntry* entry = lookUp(key);
    // Only an accepted file leaves Absent, so after a refused copy a good one in a later folder is
    // still taken. KRvKQ also finds the entry made for KQvKR, through its second key.
    if (entry != nullptr && entry->state[dtz] != TbEntry::Absent) return;  // an earlier folder's copy stands
    if (!plausibleFile(path, dtz, size)) return;
    if (entry == nullptr) {
        entries.push_back(std::make_unique<TbEntry>());
        entry = entries.back().get();
        entry->name = stem;
        entry->material = m;
        insert(key, entry);
        insert(materialKey(m.count, true), entry);
    }
    entry->path[dtz] = path;
    entry->state[dtz] = TbEntry::Unopened;
    if (dtz) {
        ++scan.dtzFiles;
    } else {
        ++scan.wdlFiles;
        // DTZ files do not count here: tablebaseLargest tells the size reached by WDL tables.
        if (m.pieces > scan.largestPieces) scan.largestPieces = m.pieces;
    }
}

void scanFolder(const std::string& folder, TablebaseScan& scan) {
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(folder), error);
    if (error) {
        if (reportFaults) writeOutput("info string tablebase folder %s cannot be read\n", folder.c_str());
        return;
    }
    // The overload with an error code does not throw; a folder that fails halfway keeps the files
    // added so far.
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        addFile(it->path(), scan);
    }
}

}  // namespace

void unloadTablebases() {
    for (auto& entry : entries)
        for (auto& table : entry->table)
            if (table) closeTableFile(*table);
    entries.clear();
    slots.clear();
    largestPieces = 0;
    filesRefused = 0;
}

TablebaseScan loadTablebases(const char* path, bool report) {
    unloadTablebases();
    initTbIndexTables();
    reportFaults = report;
    TablebaseScan scan;
    const std::string all = path == nullptr ? std::string() : std::string(path);
    if (all.empty() || all == "<empty>") return scan;
    slots.assign(SlotCount, Slot{});
    size_t start = 0;
    // With ':' as separator, "a:b" is cut at 0 to 1 and 2 to 3, and start then becomes 4, past the
    // size of 3. Empty parts, as in "a::b", are skipped.
    while (start <= all.size()) {
        size_t end = all.find(PathSeparator, start);
        if (end == std::string::npos) end = all.size();
        if (end > start) scanFolder(all.substr(start, end - start), scan);
        start = end + 1;
    }
    largestPieces = scan.largestPieces;
    return scan;
}

int tablebaseLargest() { return largestPieces; }

int tbFilesRefused() { return filesRefused; }

TbEntry* findTableEntry(uint64_t key) { return lookUp(key); }

const TbMaterial& entryMaterial(const TbEntry& e) { return e.material; }

TbTableFile* usableTable(TbEntry& e, bool dtz) {
    switch (e.state[dtz]) {
    case TbEntry::Ready: return e.table[dtz].get();
    case TbEntry::Unopened: break;
    default: return nullptr;
    }
    // First use of this file in the process: map it and read its header, once.
    if (!e.table[dtz]) e.table[dtz] = std::make_unique<TbTableFile>();
    const char* why = "";
    if (!openTableFile(e.path[dtz].c_str(), dtz, e.material, *e.table[dtz], why)) {
        e.state[dtz] = TbEntry::Dropped;
        refuse(e.path[dtz], why);
        return nullptr;
    }
    e.state[dtz] = TbEntry::Ready;
    return e.table[dtz].get();
}

void dropDamagedTable(TbEntry& e, bool dtz) {
    // A second report on the same file stops here, so it is counted and announced once.
    if (e.state[dtz] != TbEntry::Ready) return;
    closeTableFile(*e.table[dtz]);
    e.state[dtz] = TbEntry::Dropped;
    ++filesRefused;
    if (reportFaults) writeOutput("info string tablebase file %s is damaged: no longer used\n", e.path[dtz].c_str());
}
