// Benchmark (not a test): the container methods against xz and lz4 on the
// benchmark corpus, in pieces of at most 8 MiB (methods 0x83 and 0x85 hold
// no more).
//
// For each piece: the compressed size as a share of the input, the
// encoder's speed, and the decoder's speed in MB/s of decoded output.
// Decoding is measured the same way for every codec, as a process that
// reads the compressed file and writes the decoded bytes to /dev/null:
// `t01pack --unpack`, `xz -T1 -d`, `lz4 -d`; the best of several runs,
// taken in turn so that a busy moment of the machine hits all alike. Our
// decoder's in-memory speed (cmp_decode alone) is printed beside it.
//
//   container_bench [--corpus DIR] [--pieces N] [--runs N] [--level N]
//
// The corpus is the one make_corpus.sh writes (DIR, or $T01_CORPUS, or one
// built into a temporary folder by the script in shared/bench beside the
// repository).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench_row.h"
#include "codec.h"
#include "container.h"

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;
using bytes = std::vector<std::uint8_t>;

constexpr std::size_t piece_size = 8u << 20;
const char* const parts[] = {"part-doc.txt", "part-include.txt", "part-i386.bin", "part-x86_64.bin"};

bytes read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

// Runs argv with stdin and stdout from/to the given files; seconds taken,
// or a negative value when it failed.
double run_timed(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
    const auto t0 = clock_type::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (i < 0 || o < 0) _exit(126);
        dup2(i, 0);
        dup2(o, 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = std::chrono::duration<double>(clock_type::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

bool have_tool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct codec_row {
    std::string name;
    double compressed = 0, input = 0;       // bytes, summed over pieces
    double enc_seconds = 0, dec_seconds = 0, mem_seconds = 0;
    bool ok = true;
    bool have_mem = false;
};

struct ours {
    const char* name;
    pack::encode_options options;
};

std::string find_corpus(const std::string& given) {
    if (!given.empty()) return given;
    if (const char* env = std::getenv("T01_CORPUS")) return env;
    // The script lives in shared/bench beside the repository (or beside the
    // folder that holds a worktree of it).
    fs::path script;
    for (fs::path up = fs::path(T01_SOURCE_DIR).parent_path(); !up.empty() && script.empty(); up = up.parent_path()) {
        if (fs::exists(up / "shared" / "bench" / "make_corpus.sh")) script = up / "shared" / "bench" / "make_corpus.sh";
        if (up == up.root_path()) break;
    }
    if (script.empty()) return "";
    const fs::path dir = fs::temp_directory_path() / "t01_container_corpus";
    if (!fs::exists(dir / "part-doc.txt")) {
        std::printf("building the corpus in %s\n", dir.c_str());
        const std::string cmd = "bash " + script.string() + " " + dir.string() +
                                " /usr/share/doc /usr/include /usr/lib32 /usr/lib/x86_64-linux-gnu >/dev/null";
        if (std::system(cmd.c_str()) != 0) return "";
    }
    return dir.string();
}

double best_of(int runs, const std::function<double()>& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double s = f();
        if (s < 0) return -1;
        best = std::min(best, s);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::string corpus_arg;
    int pieces_per_part = 1, runs = 7, level = 6;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--corpus")) corpus_arg = argv[i + 1];
        else if (!std::strcmp(argv[i], "--pieces")) pieces_per_part = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--level")) level = std::atoi(argv[i + 1]);
    }
    const std::string corpus = find_corpus(corpus_arg);
    if (corpus.empty()) {
        std::printf("container_bench: no corpus (give --corpus DIR or set T01_CORPUS)\n");
        return 0;
    }
    const bool with_xz = have_tool("xz"), with_lz4 = have_tool("lz4");
    if (!with_xz || !with_lz4) std::printf("(xz or lz4 missing: bench/setup_peers installs them)\n");

    const fs::path tmp = fs::temp_directory_path() / ("t01_container_bench." + std::to_string(getpid()));
    fs::create_directories(tmp);

    std::vector<ours> our_codecs;
    auto add = [&](const char* name, pack::codec_method m, std::uint8_t type_byte, std::uint8_t param) {
        pack::encode_options o;
        o.method = m;
        o.level = level;
        o.range_lz.head = {type_byte, param, 0x7C};
        our_codecs.push_back({name, o});
    };
    add("0x83", pack::codec_method::nibble_lz, 0, 0);
    add("0x85", pack::codec_method::reservoir_lz, 0, 0);
    add("0x89 type 1", pack::codec_method::range_lz, 0x11, 0x5D);
    add("0x89 type 9", pack::codec_method::range_lz, 0x09, 0x15);

    std::vector<codec_row> rows;
    for (const auto& c : our_codecs) rows.push_back({c.name});
    const std::size_t xz_row = rows.size();
    rows.push_back({"xz -6"});
    const std::size_t lz4_row = rows.size();
    rows.push_back({"lz4 (default)"});

    std::printf("level %d, %d runs each, pieces of 8 MiB from %s\n\n", level, runs, corpus.c_str());
    std::printf("%-18s %-14s %9s %7s %9s %9s %9s\n", "piece", "codec", "size", "ratio", "enc MB/s", "dec MB/s",
                "mem MB/s");
    for (const char* part : parts) {
        const bytes whole = read_bytes(corpus + "/" + part);
        for (int k = 0; k < pieces_per_part && k * piece_size < whole.size(); ++k) {
            const std::size_t from = k * piece_size, n = std::min(piece_size, whole.size() - from);
            const bytes piece(whole.begin() + static_cast<std::ptrdiff_t>(from),
                              whole.begin() + static_cast<std::ptrdiff_t>(from + n));
            const std::string label = std::string(part) + "#" + std::to_string(k);
            const std::string raw = (tmp / "piece").string();
            write_bytes(raw, piece);
            const double mb = static_cast<double>(n) / 1e6;

            struct job {
                std::size_t row;
                std::string file;
                std::vector<std::string> decode;
                std::size_t size;
                double enc;
                double mem;  // in-memory decode, or -1 (peers)
            };
            std::vector<job> jobs;
            for (std::size_t c = 0; c < our_codecs.size(); ++c) {
                const auto t0 = clock_type::now();
                const bytes packed = pack::encode_container(piece.data(), piece.size(), our_codecs[c].options);
                const double enc = std::chrono::duration<double>(clock_type::now() - t0).count();
                const std::string file = (tmp / ("c" + std::to_string(c))).string();
                write_bytes(file, packed);
                // In memory: cmp_decode alone.
                bytes out(n);
                const double mem = best_of(runs, [&] {
                    const auto s0 = clock_type::now();
                    if (t01::cmp_decode(packed.data(), out.data(), packed.size()) != 0) return -1.0;
                    return std::chrono::duration<double>(clock_type::now() - s0).count();
                });
                if (mem < 0 || out != piece) rows[c].ok = false;
                rows[c].mem_seconds += mem;
                rows[c].have_mem = true;
                jobs.push_back({c, file, {T01PACK, "--unpack", file, "-o", "/dev/null"}, packed.size(), enc, mem});
            }
            if (with_xz) {
                const std::string file = (tmp / "x.xz").string();
                const double enc = run_timed({"xz", "-6", "-T1", "-c"}, raw, file);
                jobs.push_back({xz_row, file, {"xz", "-T1", "-d", "-c", file}, static_cast<std::size_t>(fs::file_size(file)), enc, -1});
            }
            if (with_lz4) {
                const std::string file = (tmp / "x.lz4").string();
                const double enc = run_timed({"lz4", "-q", "--no-frame-crc", "-c"}, raw, file);
                jobs.push_back({lz4_row, file, {"lz4", "-d", "-c", file}, static_cast<std::size_t>(fs::file_size(file)), enc, -1});
            }
            // Decode as processes, taking turns.
            std::vector<double> best(jobs.size(), 1e30);
            for (int r = 0; r < runs; ++r)
                for (std::size_t j = 0; j < jobs.size(); ++j) {
                    const double s = run_timed(jobs[j].decode, "/dev/null", "/dev/null");
                    if (s < 0) rows[jobs[j].row].ok = false;
                    best[j] = std::min(best[j], s < 0 ? 1e30 : s);
                }
            for (std::size_t j = 0; j < jobs.size(); ++j) {
                codec_row& row = rows[jobs[j].row];
                row.compressed += static_cast<double>(jobs[j].size);
                row.input += static_cast<double>(n);
                row.enc_seconds += jobs[j].enc;
                row.dec_seconds += best[j];
                std::printf("%-18s %-14s %9zu %7.4f %9.1f %9.1f", label.c_str(), row.name.c_str(), jobs[j].size,
                            static_cast<double>(jobs[j].size) / static_cast<double>(n), mb / jobs[j].enc,
                            mb / best[j]);
                if (jobs[j].mem > 0) std::printf(" %9.1f", mb / jobs[j].mem);
                std::printf("\n");
            }
            std::printf("\n");
        }
    }
    std::printf("%-18s %-14s %9s %7s %9s %9s %9s\n", "all pieces", "codec", "size", "ratio", "enc MB/s", "dec MB/s",
                "mem MB/s");
    for (const codec_row& r : rows) {
        if (r.input == 0) continue;
        std::printf("%-18s %-14s %9.0f %7.4f %9.1f %9.1f", "", r.name.c_str(), r.compressed, r.compressed / r.input,
                    r.input / 1e6 / r.enc_seconds, r.input / 1e6 / r.dec_seconds);
        if (r.have_mem) std::printf(" %9.1f", r.input / 1e6 / r.mem_seconds);
        std::printf("%s\n", r.ok ? "" : "  (FAILED to decode)");
    }

    // The rows of scripts/bench's table: each method against its peer, with
    // the targets the container was built for.
    auto row_of = [&](const char* name) -> const codec_row* {
        for (const codec_row& r : rows)
            if (r.name == name && r.input > 0 && r.ok) return &r;
        return nullptr;
    };
    auto share = [](const codec_row* r) { return r->compressed / r->input; };
    auto enc = [](const codec_row* r) { return r->input / 1e6 / r->enc_seconds; };
    auto dec = [](const codec_row* r) { return r->input / 1e6 / r->dec_seconds; };
    const codec_row *t9 = row_of("0x89 type 9"), *t1 = row_of("0x89 type 1"), *b83 = row_of("0x83"),
                    *b85 = row_of("0x85");
    if (const codec_row* xz = row_of("xz -6"); xz && t9 && t1) {
        bench_row("container 0x89 type 9 size/input (peer: xz -6)", share(t9), share(xz), "", "ratio <= 1.10");
        bench_row("container 0x89 type 9 unpack (peer: xz -T1 -d)", dec(t9), dec(xz), "MB/s", "ratio >= 1.0");
        bench_row("container 0x89 type 1 unpack (peer: xz -T1 -d)", dec(t1), dec(xz), "MB/s", "ratio >= 1.0");
        bench_row("container 0x89 type 9 pack (peer: xz -6)", enc(t9), enc(xz), "MB/s", "reported");
    }
    if (const codec_row* lz4 = row_of("lz4 (default)"); lz4 && b83 && b85) {
        bench_row("container 0x83 size/input (peer: lz4)", share(b83), share(lz4), "", "ratio <= 1.0");
        bench_row("container 0x83 unpack (peer: lz4 -d)", dec(b83), dec(lz4), "MB/s", "ratio >= 0.70");
        bench_row("container 0x85 unpack (peer: lz4 -d)", dec(b85), dec(lz4), "MB/s", "ratio >= 0.70");
        bench_row("container 0x83 pack (peer: lz4)", enc(b83), enc(lz4), "MB/s", "reported");
    }
    fs::remove_all(tmp);
    return 0;
}
