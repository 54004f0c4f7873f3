// WDL probes per second over the tablebase fixture's positions, with this
// engine's prober and, in the same run, with Debian's libfathom where the
// build found it (the tool links it; the engine never does). Each run times
// one side and then the other over the same positions; the figures are the
// medians of the runs. Every result is also checked against the fixture.
//
// With --damaged, instead: copies of the tables with one file damaged (cut
// short, bytes changed), each probed over every fixture position by both
// probers in a child process of its own, reporting how each child ended,
// its answers, failures and results the fixture contradicts.
//
// With --sweep FILE, the same for 16 bytes changed at offsets 0, 8, ... 256 of
// that one file. --no-checksum has this prober skip the files' check sums,
// leaving its header and block checks alone (as for files over 64 MB).
//
//   tb_probe_bench [--tables DIR] [--fixture FILE] [--runs N] [--passes N] [--damaged | --sweep FILE] [--no-checksum]

#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "board/tables.h"
#include "tablebase/tablebase.h"
#include "tablebase/tb_checksum.h"
#include "tools/tool_flags.h"

#ifdef TOLM_WITH_FATHOM
#include <tbprobe.h>
#endif

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    Board board;
    uint8_t side, epSquare;
    int wdl;  // the fixture's
};

std::vector<Sample> readFixture(const std::string& path) {
    std::vector<Sample> samples;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        std::string fen, wdl;
        std::getline(fields, fen, '\t');
        std::getline(fields, wdl, '\t');
        if (!readFen(fen.c_str())) continue;
        samples.push_back(Sample{board, currentState->side, currentState->epSquare, std::stoi(wdl)});
    }
    return samples;
}

void setSample(const Sample& s) {
    board = s.board;
    currentState->side = s.side;
    currentState->epSquare = s.epSquare;
    currentState->castleRights = 0;
}

struct Outcome {
    long answered = 0, failed = 0, wrong = 0;
};

Outcome probeAllOurs(const std::vector<Sample>& samples, int passes) {
    Outcome o;
    for (int p = 0; p < passes; ++p)
        for (const Sample& s : samples) {
            setSample(s);
            int wdl;
            if (!probeWdl(wdl)) ++o.failed;
            else if (++o.answered, wdl != s.wdl) ++o.wrong;
        }
    return o;
}

#ifdef TOLM_WITH_FATHOM
struct FathomSample {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool whiteToMove;
    int wdl;
};

FathomSample fathomSample(const Sample& s) {
    const Board& b = s.board;
    FathomSample f;
    f.white = b.bitboards[WhitePieces];
    f.black = b.bitboards[BlackPieces];
    f.kings = b.bitboards[WhiteKing] | b.bitboards[BlackKing];
    f.queens = b.bitboards[WhiteQueen] | b.bitboards[BlackQueen];
    f.rooks = b.bitboards[WhiteRook] | b.bitboards[BlackRook];
    f.bishops = b.bitboards[WhiteLightBishop] | b.bitboards[BlackLightBishop] | b.bitboards[WhiteDarkBishop] |
                b.bitboards[BlackDarkBishop];
    f.knights = b.bitboards[WhiteKnight] | b.bitboards[BlackKnight];
    f.pawns = b.bitboards[WhitePawn] | b.bitboards[BlackPawn];
    f.ep = s.epSquare;
    f.whiteToMove = s.side == White;
    f.wdl = s.wdl;
    return f;
}

Outcome probeAllFathom(const std::vector<FathomSample>& samples, int passes) {
    Outcome o;
    for (int p = 0; p < passes; ++p)
        for (const FathomSample& s : samples) {
            const unsigned r = tb_probe_wdl(s.white, s.black, s.kings, s.queens, s.rooks, s.bishops, s.knights,
                                            s.pawns, 0, 0, s.ep, s.whiteToMove);
            if (r == TB_RESULT_FAILED) ++o.failed;
            else if (++o.answered, int(r) - 2 != s.wdl) ++o.wrong;
        }
    return o;
}
#endif

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void speed(const std::string& tables, const std::vector<Sample>& samples, int runs, int passes) {
    const TablebaseScan scan = loadTablebases(tables.c_str(), true);
    std::printf("tables %s: %d WDL, %d DTZ files; %zu positions, %d passes a run, %d runs\n", tables.c_str(),
                scan.wdlFiles, scan.dtzFiles, samples.size(), passes, runs);
    probeAllOurs(samples, 1);  // maps every file before timing
    std::vector<double> ours, theirs;
    Outcome ourOutcome, theirOutcome;
#ifdef TOLM_WITH_FATHOM
    if (!tb_init(tables.c_str())) std::printf("libfathom: tb_init failed\n");
    std::vector<FathomSample> fathomSamples;
    for (const Sample& s : samples) fathomSamples.push_back(fathomSample(s));
    probeAllFathom(fathomSamples, 1);
#endif
    const double probes = double(samples.size()) * passes;
    for (int r = 0; r < runs; ++r) {
        auto start = Clock::now();
        ourOutcome = probeAllOurs(samples, passes);
        ours.push_back(probes / std::chrono::duration<double>(Clock::now() - start).count());
#ifdef TOLM_WITH_FATHOM
        start = Clock::now();
        theirOutcome = probeAllFathom(fathomSamples, passes);
        theirs.push_back(probes / std::chrono::duration<double>(Clock::now() - start).count());
#endif
    }
    std::printf("tolm      %10.0f probes/s (median)  answered %ld failed %ld wrong %ld\n", median(ours),
                ourOutcome.answered, ourOutcome.failed, ourOutcome.wrong);
#ifdef TOLM_WITH_FATHOM
    std::printf("libfathom %10.0f probes/s (median)  answered %ld failed %ld wrong %ld\n", median(theirs),
                theirOutcome.answered, theirOutcome.failed, theirOutcome.wrong);
    std::vector<double> ratios;
    for (size_t r = 0; r < ours.size(); ++r) ratios.push_back(ours[r] / theirs[r]);
    std::printf("ratio tolm/libfathom %.3f (of the medians), %.3f (median of the runs' ratios)\n",
                median(ours) / median(theirs), median(ratios));
    // No tb_free: the library's own unmapping reports errors on these tables.
#else
    std::printf("libfathom: not found by the build, not measured\n");
#endif
    unloadTablebases();
}

struct Damage {
    const char* name;
    const char* file;
    long at;  // >= 0: 16 bytes changed there; -1: in the middle; < -1: cut to -at bytes; -2: cut to half
};

void damageCopy(const fs::path& file, const Damage& d) {
    const long size = long(fs::file_size(file));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    if (d.at == -2) return fs::resize_file(file, size / 2);
    if (d.at < -2) return fs::resize_file(file, -d.at);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const long at = d.at >= 0 ? d.at : size / 2;
    char bytes[16];
    f.seekg(at);
    f.read(bytes, 16);
    for (int i = 0; i < 16; ++i) bytes[i] = char(bytes[i] ^ (0x5A + 17 * i));
    f.seekp(at);
    f.write(bytes, 16);
}

// Runs probe in a child and says how it ended; a child still probing after
// the time limit is killed and reported as hanging.
template <class Probe>
void inChild(const char* who, Probe probe) {
    constexpr int LimitSeconds = 30;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const Outcome o = probe();
        std::printf("    %-9s answered %ld failed %ld wrong %ld\n", who, o.answered, o.failed, o.wrong);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    const auto start = Clock::now();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() - start > std::chrono::seconds(LimitSeconds)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::printf("    %-9s still probing after %d s: killed (a hang)\n", who, LimitSeconds);
            return;
        }
        usleep(10000);
    }
    if (WIFSIGNALED(status)) std::printf("    %-9s ended by signal %d (%s)\n", who, WTERMSIG(status), strsignal(WTERMSIG(status)));
}

void damaged(const std::string& tables, const std::vector<Sample>& samples, const std::string& sweepFile) {
    std::vector<Damage> sweep;
    std::vector<std::string> labels;
    for (int at = 0; at <= 256 && !sweepFile.empty(); at += 8) labels.push_back("16 bytes at " + std::to_string(at));
    for (size_t i = 0; i < labels.size(); ++i) sweep.push_back(Damage{labels[i].c_str(), sweepFile.c_str(), long(8 * i)});
    const std::vector<Damage> listed = {
        {"WDL cut to 600 bytes", "KRvKP.rtbw", -600},     {"WDL cut to half", "KPvKP.rtbw", -2},
        {"DTZ cut to 600 bytes", "KQvKR.rtbz", -600},     {"16 bytes at 24", "KQvKR.rtbw", 24},
        {"16 bytes at 40", "KRvKP.rtbw", 40},             {"16 bytes at 20", "KRvKN.rtbw", 20},
        {"16 bytes in the middle", "KQvKR.rtbw", -1},     {"16 bytes in the middle", "KPvKP.rtbw", -1},
        {"16 bytes in the middle", "KRvKP.rtbw", -1},
    };
    const std::vector<Damage>& damages = sweepFile.empty() ? listed : sweep;
    const fs::path folder = fs::temp_directory_path() / ("tolm-tb-bench-" + std::to_string(getpid()));
    for (const Damage& d : damages) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(tables)) fs::copy_file(entry.path(), folder / entry.path().filename());
        damageCopy(folder / d.file, d);
        std::printf("%s: %s\n", d.file, d.name);
        inChild("tolm", [&] {
            loadTablebases(folder.string().c_str(), true);
            Outcome o = probeAllOurs(samples, 2);
            return o;
        });
#ifdef TOLM_WITH_FATHOM
        inChild("libfathom", [&] {
            tb_init(folder.string().c_str());
            std::vector<FathomSample> f;
            for (const Sample& s : samples) f.push_back(fathomSample(s));
            return probeAllFathom(f, 2);
        });
#endif
    }
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    std::string tables = std::string(TOLM_TEST_DATA) + "/syzygy";
    std::string fixture = std::string(TOLM_TEST_DATA) + "/syzygy-probes.tsv";
    int runs = 7, passes = 20;
    bool damage = false;
    std::string sweepFile;
    ToolFlags("tb_probe_bench", "Probes per second of the tablebase prober (and libfathom, where built with it).")
        .text("--tables", "DIR", "the folder of table files (tests/data/syzygy)", tables)
        .text("--fixture", "FILE", "the positions and their results (tests/data/syzygy-probes.tsv)", fixture)
        .number("--runs", "N", "timed runs of each prober (7)", runs, 1)
        .number("--passes", "N", "passes over the positions in each run (20)", passes, 1)
        .toggle("--damaged", "probe damaged copies of the tables instead of timing", damage)
        .value("--sweep", "FILE", "change 16 bytes of this table file at each of 33 offsets and probe each copy",
               [&](const char* v) {
                   damage = true;
                   sweepFile = v;
                   return true;
               })
        .toggle("--no-checksum", "map the files without verifying their check sums", [] { tbChecksumLimit = 0; })
        .read(argc, argv);
    initTables();
    const std::vector<Sample> samples = readFixture(fixture);
    if (samples.empty()) {
        std::fprintf(stderr, "no positions in %s\n", fixture.c_str());
        return 1;
    }
    if (damage) damaged(tables, samples, sweepFile);
    else speed(tables, samples, runs, passes);
    return 0;
}
