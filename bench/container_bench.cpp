// Benchmark (not a test): the container methods against lz4 and xz on the
// benchmark corpus (bench/corpus.h), in pieces of 8 MiB (the most methods
// 0x83 and 0x85 hold) and, for the byte-oriented decoders as processes,
// also in pieces of 1 MiB (the first MiB of each 8 MiB piece).
//
// Decoders in memory: cmp_decode against LZ4_decompress_safe and
// liblzma's decoder, all built -m32 and called from this process into the
// same prefaulted buffer, in turn, on every piece.
// Decoders as processes: `t01pack --unpack F -o /dev/null` against
// `lz4 -d -c F` and `xz -T1 -d -c F` with standard output on /dev/null.
// Encoders as processes: `t01pack --data --pack M --level L` against
// `lz4 -1` / `lz4 -9` and `xz -T1 -6` / `xz -T1 -9`, writing files: speed,
// size and peak resident set; and whether ours are linear, as the time of
// a piece against that of its two halves, each less the cost of a
// t01pack process that packs one byte.
//
// Every process is started by spawn_rounds (bench/rounds.h) and every
// figure is the median of its rounds, its ratio the median of the ratios
// of single rounds (bench/figures.h). The decoded streams are ours at the
// default level and the peers' at the levels that level is held against,
// lz4 -9 and xz -6, all without a checksum (lz4 --no-frame-crc, xz
// --check=none), since a container carries none.
//
//   container_bench [--quick] [--corpus DIR] [--runs N] [--pieces N]
//                   [--encode-runs N] [--encode-pieces N]
//
// --runs: rounds of the decoders (11); --pieces: 8 MiB pieces per part
// that the decoders take (all); --encode-runs, --encode-pieces: the same
// for the encoders (3 rounds on the first piece of each part: a round of
// them takes about a minute); --quick: the decoders on the first piece of
// each part, the encoders once on the first i386 piece.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_row.h"
#include "codec/container/container.h"
#include "codec/container/container_encoder.h"
#include "bench/corpus.h"
#include "bench/cpu.h"
#include "bench/figures.h"
#include "bench/peer_libs.h"
#include "bench/rounds.h"

namespace fs = std::filesystem;
using bench::Command;
using bench::RoundSums;
using bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::size_t mib = std::size_t{1} << 20;
constexpr std::size_t piece_size = 8 * mib;
constexpr std::size_t small_piece_size = 1 * mib;
constexpr int lz4_decode_level = 9;  // the peer stream of the decoders

struct Settings {
    std::string corpus;
    int runs = 11;
    int pieces = 0;  // per part; 0: all
    int encode_runs = 3;
    int encode_pieces = 1;  // per part
    bool quick = false;
};

Settings parse(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--quick") s.quick = true;
        else if (a == "--corpus" && value) s.corpus = argv[++i];
        else if (a == "--runs" && value) s.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--pieces" && value) s.pieces = std::max(0, std::atoi(argv[++i]));
        else if (a == "--encode-runs" && value) s.encode_runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--encode-pieces" && value) s.encode_pieces = std::max(0, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "container_bench: unknown argument '%s'\n", a.c_str());
            std::exit(2);
        }
    }
    if (s.quick) {
        s.pieces = 1;
        s.encode_runs = 1;
    }
    return s;
}

struct Piece {
    std::string label;  // part and number: part-i386.bin#2
    std::string dir;    // its folder: the piece (raw), its first MiB (small) and their streams
    std::size_t size = 0;
    bool encode = false;  // the encoders run on it too

    std::string at(const std::string& name) const { return dir + "/" + name; }
};

// Our streams that the decoders take, written at the default level.
struct Ours {
    const char* name;
    const char* file;
    std::vector<std::string> pack;
};
const Ours our_streams[] = {
    {"0x83", "c83", {"--pack", "83"}},
    {"0x85", "c85", {"--pack", "85"}},
    {"0x89 type 1", "c89t1", {"--pack", "89", "--model", "1"}},
    {"0x89 type 5", "c89t5", {"--pack", "89", "--model", "5"}},
    {"0x89 type 9", "c89t9", {"--pack", "89", "--model", "9"}},
};
constexpr std::size_t n_ours = std::size(our_streams);
constexpr std::size_t n_byte_lz = 2;  // 0x83 and 0x85 come first

Command t01pack(const std::string& in, const std::string& out, const std::vector<std::string>& options) {
    Command c;
    c.argv = {T01PACK, "--data"};
    c.argv.insert(c.argv.end(), options.begin(), options.end());
    c.argv.insert(c.argv.end(), {in, "-o", out});
    return c;
}

Command lz4(int level, const std::string& in, const std::string& out) {
    return {{"lz4", "-q", "-" + std::to_string(level), "--no-frame-crc", "-c", in}, "/dev/null", out};
}

Command xz(int level, const std::string& in, const std::string& out) {
    return {{"xz", "-T1", "-" + std::to_string(level), "--check=none", "-c", in}, "/dev/null", out};
}

std::string work_dir;

void remove_work_dir() {
    std::error_code ec;
    if (!work_dir.empty()) fs::remove_all(work_dir, ec);
}

// Cuts the corpus into piece folders under the work folder.
std::vector<Piece> cut_pieces(const Settings& s) {
    std::vector<Piece> pieces;
    for (std::size_t part = 0; part < std::size(bench::corpus_parts); ++part) {
        const char* name = bench::corpus_parts[part];
        const bytes whole = bench::read_file(s.corpus + "/" + name);
        for (std::size_t k = 0; k * piece_size < whole.size(); ++k) {
            if (s.pieces > 0 && k >= static_cast<std::size_t>(s.pieces)) break;
            Piece p;
            p.label = std::string(name) + "#" + std::to_string(k);
            p.dir = work_dir + "/p" + std::to_string(pieces.size());
            p.size = std::min(piece_size, whole.size() - k * piece_size);
            p.encode = s.quick ? std::strcmp(name, "part-i386.bin") == 0 && k == 0
                               : k < static_cast<std::size_t>(s.encode_pieces);
            fs::create_directory(p.dir);
            const std::uint8_t* from = whole.data() + k * piece_size;
            bench::write_file(p.at("raw"), from, p.size);
            bench::write_file(p.at("small"), from, std::min(small_piece_size, p.size));
            pieces.push_back(p);
        }
    }
    return pieces;
}

// The streams the decoders take, written untimed, several at a time.
void write_streams(const std::vector<Piece>& pieces, int width) {
    std::vector<Command> jobs;
    for (const Piece& p : pieces) {
        for (const Ours& o : our_streams) jobs.push_back(t01pack(p.at("raw"), p.at(o.file), o.pack));
        for (std::size_t k = 0; k < n_byte_lz; ++k)
            jobs.push_back(
                t01pack(p.at("small"), p.at(std::string("small.") + our_streams[k].file), our_streams[k].pack));
        jobs.push_back(lz4(lz4_decode_level, p.at("raw"), p.at("x.lz4")));
        jobs.push_back(lz4(lz4_decode_level, p.at("small"), p.at("small.lz4")));
        jobs.push_back(xz(6, p.at("raw"), p.at("x.xz")));
    }
    // The slow ones first, so that the last to end is not a slow one.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Command& a, const Command& b) {
        auto slow = [](const Command& c) { return std::find(c.argv.begin(), c.argv.end(), "89") != c.argv.end(); };
        return slow(a) && !slow(b);
    });
    run_parallel(jobs, width);
}

double mbps(double bytes_, double seconds) { return seconds > 0 ? bytes_ / 1e6 / seconds : 0; }

// ---- decoders in memory

struct MemoryFigures {
    RoundSums ours[n_ours], lz4, xz;
    double bytes = 0;
};

void decode_in_memory(const Piece& p, int runs, MemoryFigures& f, bytes& out) {
    const bytes raw = bench::read_file(p.at("raw"));
    bytes streams[n_ours];
    for (std::size_t k = 0; k < n_ours; ++k) streams[k] = bench::read_file(p.at(our_streams[k].file));
    const bool peers = bench::have_peer_libs();
    const bytes lz4_block = peers ? bench::lz4_block(raw.data(), raw.size(), lz4_decode_level) : bytes();
    const bytes xz_file = bench::read_file(p.at("x.xz"));

    std::vector<std::function<bool()>> decoders;
    for (std::size_t k = 0; k < n_ours; ++k)
        decoders.push_back([&, k] { return t01::cmp_decode(streams[k].data(), out.data(), streams[k].size()) == 0; });
    if (peers) {
        decoders.push_back([&] { return bench::lz4_decode(lz4_block, out.data(), raw.size()); });
        decoders.push_back([&] { return bench::xz_decode(xz_file, out.data(), raw.size()); });
    }
    for (std::size_t d = 0; d < decoders.size(); ++d) {
        std::fill(out.begin(), out.end(), 0);
        if (!decoders[d]() || !std::equal(raw.begin(), raw.end(), out.begin())) {
            std::fprintf(stderr, "container_bench: %s: decoder %zu gives other bytes\n", p.label.c_str(), d);
            std::exit(1);
        }
    }
    const std::size_t n = decoders.size();
    std::vector<std::vector<double>> seconds(n, std::vector<double>(static_cast<std::size_t>(runs)));
    for (int r = 0; r < runs; ++r)
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t d = r % 2 == 0 ? i : n - 1 - i;
            const auto t0 = std::chrono::steady_clock::now();
            decoders[d]();
            seconds[d][static_cast<std::size_t>(r)] = bench::seconds_since(t0);
        }
    std::printf("in memory   %-20s", p.label.c_str());
    for (std::size_t d = 0; d < n; ++d) {
        RoundSums& sums = d < n_ours ? f.ours[d] : d == n_ours ? f.lz4 : f.xz;
        sums.add(seconds[d]);
        std::printf(" %7.0f", mbps(static_cast<double>(raw.size()), bench::median(seconds[d])));
    }
    std::printf("  MB/s\n");
    f.bytes += static_cast<double>(raw.size());
}

// ---- decoders as processes

struct ProcessFigures {
    RoundSums ours[n_ours], lz4, xz;
    RoundSums small_ours[n_byte_lz], small_lz4;
    double bytes = 0, small_bytes = 0;
};

void decode_as_processes(const Piece& p, int runs, ProcessFigures& f) {
    std::vector<Command> jobs;
    for (const Ours& o : our_streams) jobs.push_back({{T01PACK, "--unpack", p.at(o.file), "-o", "/dev/null"}});
    jobs.push_back({{"lz4", "-d", "-c", p.at("x.lz4")}});
    jobs.push_back({{"xz", "-T1", "-d", "-c", p.at("x.xz")}});
    const bench::Runs big = bench::run_rounds(jobs, runs, true);

    jobs.clear();
    for (std::size_t k = 0; k < n_byte_lz; ++k)
        jobs.push_back({{T01PACK, "--unpack", p.at(std::string("small.") + our_streams[k].file), "-o", "/dev/null"}});
    jobs.push_back({{"lz4", "-d", "-c", p.at("small.lz4")}});
    const bench::Runs small = bench::run_rounds(jobs, runs, true);

    const double n = static_cast<double>(p.size), m = static_cast<double>(std::min(p.size, small_piece_size));
    std::printf("processes   %-20s", p.label.c_str());
    for (std::size_t k = 0; k < n_ours; ++k) {
        f.ours[k].add(big.seconds[k]);
        std::printf(" %7.0f", mbps(n, bench::median(big.seconds[k])));
    }
    f.lz4.add(big.seconds[n_ours]);
    f.xz.add(big.seconds[n_ours + 1]);
    std::printf(" %7.0f %7.0f  MB/s; 1 MiB:", mbps(n, bench::median(big.seconds[n_ours])),
                mbps(n, bench::median(big.seconds[n_ours + 1])));
    for (std::size_t k = 0; k < n_byte_lz; ++k) {
        f.small_ours[k].add(small.seconds[k]);
        std::printf(" %7.0f", mbps(m, bench::median(small.seconds[k])));
    }
    f.small_lz4.add(small.seconds[n_byte_lz]);
    std::printf(" %7.0f  MB/s\n", mbps(m, bench::median(small.seconds[n_byte_lz])));
    f.bytes += n;
    f.small_bytes += m;
}

// ---- encoders

constexpr int byte_lz_levels[] = {1, 6, 9};  // the fast one, the default, the strongest
constexpr int range_lz_levels[] = {6, 9};
constexpr int byte_lz_methods[] = {83, 85};

struct Sized {
    RoundSums seconds;
    double size = 0;  // bytes written, over the pieces
    long max_rss_kib = 0;
};

struct EncodeFigures {
    Sized byte_lz[2][3];                  // [method][level]
    RoundSums whole[2][3], halves[2][3];  // less the cost of a process
    Sized range_lz[2];                    // [level]
    Sized lz4[2], xz[2];                  // lz4 -1, -9; xz -6, -9
    double bytes = 0;
};

// Decodes our output and ends the benchmark when it does not give the input.
void check_round_trip(const std::string& packed_file, const std::string& raw_file, bytes& out) {
    const bytes packed = bench::read_file(packed_file), raw = bench::read_file(raw_file);
    if (t01::cmp_decode(packed.data(), out.data(), packed.size()) != 0 ||
        !std::equal(raw.begin(), raw.end(), out.begin())) {
        std::fprintf(stderr, "container_bench: %s does not decode to %s\n", packed_file.c_str(), raw_file.c_str());
        std::exit(1);
    }
}

void encode(const Piece& p, int runs, EncodeFigures& f, bytes& out) {
    const bytes raw = bench::read_file(p.at("raw"));
    const std::size_t half = raw.size() / 2;
    bench::write_file(p.at("h0"), raw.data(), half);
    bench::write_file(p.at("h1"), raw.data() + half, raw.size() - half);
    bench::write_file(p.at("one"), raw.data(), 1);

    std::vector<Command> jobs;
    std::vector<std::string> inputs;  // [job], for ours
    auto ours = [&](int method, int level, const char* in) {
        const std::string out_file = p.at("e" + std::to_string(method) + "." + std::to_string(level) + "." + in);
        jobs.push_back(t01pack(p.at(in), out_file,
                               {"--pack", std::to_string(method), "--level", std::to_string(level)}));
        inputs.resize(jobs.size());
        inputs.back() = p.at(in);
        return jobs.size() - 1;
    };
    std::size_t whole[2][3], h0[2][3], h1[2][3], range[2], lz4_job[2], xz_job[2];
    for (int m = 0; m < 2; ++m)
        for (int l = 0; l < 3; ++l) {
            whole[m][l] = ours(byte_lz_methods[m], byte_lz_levels[l], "raw");
            h0[m][l] = ours(byte_lz_methods[m], byte_lz_levels[l], "h0");
            h1[m][l] = ours(byte_lz_methods[m], byte_lz_levels[l], "h1");
        }
    for (int l = 0; l < 2; ++l) range[l] = ours(89, range_lz_levels[l], "raw");
    const std::size_t null_job = ours(83, 1, "one");
    const int lz4_levels[] = {1, 9}, xz_levels[] = {6, 9};
    for (int l = 0; l < 2; ++l) {
        jobs.push_back(lz4(lz4_levels[l], p.at("raw"), p.at("e.lz4." + std::to_string(lz4_levels[l]))));
        lz4_job[l] = jobs.size() - 1;
        jobs.push_back(xz(xz_levels[l], p.at("raw"), p.at("e.xz." + std::to_string(xz_levels[l]))));
        xz_job[l] = jobs.size() - 1;
    }
    const bench::Runs runs_ = bench::run_rounds(jobs, runs, false);

    auto output_of = [&](std::size_t job) {
        const Command& c = jobs[job];
        return c.out != "/dev/null" ? c.out : c.argv.back();
    };
    auto take = [&](Sized& s, std::size_t job) {
        s.seconds.add(runs_.seconds[job]);
        s.size += static_cast<double>(fs::file_size(output_of(job)));
        s.max_rss_kib = std::max(s.max_rss_kib, runs_.max_rss_kib[job]);
    };
    const std::vector<double>& null_seconds = runs_.seconds[null_job];
    std::printf("encoders    %-20s", p.label.c_str());
    for (int m = 0; m < 2; ++m)
        for (int l = 0; l < 3; ++l) {
            take(f.byte_lz[m][l], whole[m][l]);
            std::vector<double> w(static_cast<std::size_t>(runs)), h(w.size());
            for (std::size_t r = 0; r < w.size(); ++r) {
                w[r] = runs_.seconds[whole[m][l]][r] - null_seconds[r];
                h[r] = runs_.seconds[h0[m][l]][r] + runs_.seconds[h1[m][l]][r] - 2 * null_seconds[r];
            }
            f.whole[m][l].add(w);
            f.halves[m][l].add(h);
            for (std::size_t job : {whole[m][l], h0[m][l], h1[m][l]})
                check_round_trip(output_of(job), inputs[job], out);
            std::printf(" %6.1f", mbps(static_cast<double>(raw.size()), bench::median(runs_.seconds[whole[m][l]])));
        }
    for (int l = 0; l < 2; ++l) {
        take(f.range_lz[l], range[l]);
        check_round_trip(output_of(range[l]), inputs[range[l]], out);
        std::printf(" %6.1f", mbps(static_cast<double>(raw.size()), bench::median(runs_.seconds[range[l]])));
        take(f.lz4[l], lz4_job[l]);
        take(f.xz[l], xz_job[l]);
    }
    std::printf("  MB/s\n");
    f.bytes += static_cast<double>(raw.size());
}

// Each step (a piece's rounds) pins anew: a CPU idle at the start may be
// busy later.
struct Pinning {
    int steps = 0, pinned = 0;
    std::string first;

    void again() {
        std::string report;
        ++steps;
        pinned += bench::pin_to_idlest(bench::look_at_cpus(), report);
        std::printf("%s\n", report.c_str());
        if (first.empty()) first = report;
    }
    std::string summary() const {
        return "first " + first + "; pinned to an idle CPU for " + std::to_string(pinned) + " of " +
               std::to_string(steps) + " steps";
    }
};

// ---- rows

void memory_rows(const MemoryFigures& f) {
    const bool peers = bench::have_peer_libs();
    const RoundSums none;
    speed_row("0x83 decode in memory (peer: LZ4_decompress_safe -m32)", f.bytes, f.ours[0], peers ? f.lz4 : none,
              "ratio >= 0.70");
    speed_row("0x85 decode in memory (peer: LZ4_decompress_safe -m32)", f.bytes, f.ours[1], peers ? f.lz4 : none,
              "ratio >= 0.60");
    for (std::size_t k = n_byte_lz; k < n_ours; ++k)
        speed_row((std::string(our_streams[k].name) + " decode in memory (peer: liblzma -m32)").c_str(), f.bytes,
                  f.ours[k], peers ? f.xz : none, "reported");
}

void process_rows(const ProcessFigures& f) {
    const char* targets[] = {"ratio >= 1.0", "ratio >= 0.85"};
    for (std::size_t k = 0; k < n_byte_lz; ++k) {
        const std::string name = our_streams[k].name;
        speed_row((name + " unpack, 8 MiB pieces (peer: lz4 -d)").c_str(), f.bytes, f.ours[k], f.lz4, targets[k]);
        speed_row((name + " unpack, 1 MiB pieces (peer: lz4 -d)").c_str(), f.small_bytes, f.small_ours[k],
                  f.small_lz4, targets[k]);
    }
    for (std::size_t k = n_byte_lz; k < n_ours; ++k)
        speed_row((std::string(our_streams[k].name) + " unpack (peer: xz -T1 -d)").c_str(), f.bytes, f.ours[k],
                  f.xz, "ratio >= 1.2");
}

void size_row(const std::string& figure, double bytes_, const Sized& ours, const Sized& peer, const char* target) {
    bench_row(figure.c_str(), ours.size / bytes_, peer.size / bytes_, ours.size / peer.size, "of input", target);
}

void memory_row(const std::string& figure, const Sized& ours, const Sized& peer, const char* target) {
    const double a = static_cast<double>(ours.max_rss_kib) / 1024, b = static_cast<double>(peer.max_rss_kib) / 1024;
    bench_row(figure.c_str(), a, b, b > 0 ? a / b : 0, "MiB", target);
}

void encode_rows(const EncodeFigures& f) {
    for (int m = 0; m < 2; ++m) {
        const std::string name = "0x" + std::to_string(byte_lz_methods[m]);
        const Sized& fast = f.byte_lz[m][0];
        const Sized& normal = f.byte_lz[m][1];
        const Sized& strong = f.byte_lz[m][2];
        speed_row((name + " pack level 1 (peer: lz4 -1)").c_str(), f.bytes, fast.seconds, f.lz4[0].seconds,
                  "ratio >= 0.50");
        size_row(name + " size level 1 (peer: lz4 -1)", f.bytes, fast, f.lz4[0], "ratio <= 1.0");
        speed_row((name + " pack level 6, the default (peer: lz4 -9)").c_str(), f.bytes, normal.seconds,
                  f.lz4[1].seconds, "ratio >= 1.0");
        size_row(name + " size level 6, the default (peer: lz4 -9)", f.bytes, normal, f.lz4[1], "ratio <= 0.95");
        speed_row((name + " pack level 9 (peer: lz4 -9)").c_str(), f.bytes, strong.seconds, f.lz4[1].seconds,
                  "reported");
        size_row(name + " size level 9 (peer: lz4 -9)", f.bytes, strong, f.lz4[1], "reported");
        for (int l = 0; l < 3; ++l)
            bench_row((name + " pack level " + std::to_string(byte_lz_levels[l]) +
                       ", 8 MiB against two 4 MiB halves")
                          .c_str(),
                      bench::median_ratio(f.whole[m][l], f.halves[m][l]), 0, 0, "x the time", "<= 1.10");
    }
    const char* size_targets[] = {"ratio <= 1.0", "ratio <= 0.98"};
    const char* speed_targets[] = {"ratio >= 1.0", "reported"};
    for (int l = 0; l < 2; ++l) {
        const std::string level = std::to_string(range_lz_levels[l]);
        const std::string peer = " (peer: xz -" + level + ")";
        speed_row(("0x89 pack level " + level + peer).c_str(), f.bytes, f.range_lz[l].seconds, f.xz[l].seconds,
                  speed_targets[l]);
        size_row("0x89 size level " + level + peer, f.bytes, f.range_lz[l], f.xz[l], size_targets[l]);
        memory_row("0x89 peak memory level " + level + peer, f.range_lz[l], f.xz[l], "ratio <= 1.0");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the log shows each piece as it is done
    Settings s = parse(argc, argv);
    s.corpus = bench::find_corpus(s.corpus);
    if (s.corpus.empty()) return 1;
    for (const char* peer : {"lz4", "xz"})
        if (std::system((std::string("command -v ") + peer + " >/dev/null 2>&1").c_str()) != 0) {
            std::fprintf(stderr, "container_bench: %s missing (bench/setup_peers installs it)\n", peer);
            return 1;
        }
    if (!bench::have_peer_libs())
        bench_note("container_bench: no i386 liblz4/liblzma in this build (bench/setup_peers, then reconfigure)");

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/t01_container_bench.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "container_bench: cannot create %s\n", pattern.c_str());
        return 1;
    }
    work_dir = pattern;
    std::atexit(remove_work_dir);

    const std::vector<Piece> pieces = cut_pieces(s);
    std::size_t encode_count = 0;
    for (const Piece& p : pieces) encode_count += p.encode;
    const bench::CpuLook before = bench::look_at_cpus();
    const int width = std::clamp(before.idle_cpus - 1, 1, 4);
    std::fprintf(stderr, "writing the streams of %zu pieces, %d at a time\n", pieces.size(), width);
    write_streams(pieces, width);

    std::printf("container_bench: corpus %s: %zu pieces of up to 8 MiB (decoders, %d rounds), %zu for the "
                "encoders (%d rounds)\n",
                s.corpus.c_str(), pieces.size(), s.runs, encode_count, s.encode_runs);
    Pinning pinning;
    bytes out(piece_size, 0);
    MemoryFigures memory;
    std::printf("\n%-32s %7s %7s %7s %7s %7s %7s %7s\n", "decoders", "0x83", "0x85", "t1", "t5", "t9", "lz4",
                "xz");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::fprintf(stderr, "decoding in memory: piece %zu of %zu\n", i + 1, pieces.size());
        pinning.again();
        decode_in_memory(pieces[i], s.runs, memory, out);
    }
    ProcessFigures processes;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::fprintf(stderr, "decoding as processes: piece %zu of %zu\n", i + 1, pieces.size());
        pinning.again();
        decode_as_processes(pieces[i], s.runs, processes);
    }
    EncodeFigures encoders;
    std::printf("\n%-32s %6s %6s %6s %6s %6s %6s %6s %6s  (method/level)\n", "encoders", "83/1", "83/6", "83/9",
                "85/1", "85/6", "85/9", "89/6", "89/9");
    std::size_t done = 0;
    for (const Piece& p : pieces) {
        if (!p.encode) continue;
        std::fprintf(stderr, "encoding: piece %zu of %zu\n", ++done, encode_count);
        pinning.again();
        encode(p, s.encode_runs, encoders, out);
    }
    std::printf("\n");
    memory_rows(memory);
    process_rows(processes);
    if (encode_count > 0) encode_rows(encoders);
    bench_note(("container_bench: " + pinning.summary() + "; load at the end " + bench::load_averages()).c_str());
    return 0;
}
