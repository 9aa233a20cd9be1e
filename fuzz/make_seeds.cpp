// Writes the generated seeds of the fuzz targets that read containers:
// multi-KiB containers, app files and compact images made by t01pack's
// encoders and container options, so that the fuzzers start inside the
// decoders' fast paths instead of at the first bytes of a header, and a
// bit-flipped copy of each; multi-KiB blocks of i386 code for the jump
// filter, and directive-form images for the section loader.
//
//   fuzz_make_seeds CORPUS   (scripts/fuzz --seeds)
//
// The containers cover every method (0x83 and 0x85 at several levels,
// 0x89 with model types 1, 5 and 9), parameter bytes from each corner of
// lc, lp and pb (built in, zero, lc 8, lp or pb 5, all three high), type-9
// flags of every kind (literal record steps, records of their own, the
// continue-flag start) and both change policies, on text, i386 code,
// records, long runs and random bytes; the symbol writer adds lengths that
// no encoder writes (the extension's longest). Every input is made from
// fixed pseudo-random streams (std::mt19937 is the same everywhere), so a
// run writes the same files for the same encoders. The files are named
// gen_<what>; scripts/fuzz --seeds removes the old ones first.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/container/container.h"
#include "codec/container/container_encoder.h"
#include "packer/container_pack.h"
#include "format/header_number.h"
#include "packer/image_writer.h"
#include "tests/support/sample_data.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using t01test::code_data;
using t01test::random_bytes;

// --- data ---

bytes text_data(std::size_t n, std::uint32_t seed) {
    static const char* const words[] = {
        "the",   "runtime", "loads", "an",    "image", "of",     "code",  "and",   "data",   "from",
        "its",   "file",    "into",  "work",  "areas", "which",  "it",    "owns",  "calls",  "service",
        "with",  "numbers", "in",    "a",     "four",  "bit",    "stream", "every", "slot",  "holds",
        "one",   "open",    "to",    "read",  "write", "packed", "text",  "line",  "option", "table"};
    std::mt19937 rng(seed);
    std::string s;
    std::size_t line = 0;
    while (s.size() < n) {
        const char* w = words[rng() % (sizeof words / sizeof *words)];
        s += w;
        line += std::string(w).size() + 1;
        const unsigned r = rng() % 16;
        s += r == 0 ? ". " : r == 1 ? ", " : " ";
        if (line > 60 + rng() % 15) {
            s += '\n';
            line = 0;
        }
    }
    s.resize(n);
    return bytes(s.begin(), s.end());
}

// Fixed-size records whose fields change a little from one to the next,
// periods, and copies from far back: recent and far distances.
bytes record_data(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    bytes b;
    while (b.size() < n) {
        if (rng() % 3 == 0 && b.size() > 64) {
            const std::size_t from = rng() % (b.size() - 32), len = 8 + rng() % 200;
            for (std::size_t i = 0; i < len; ++i) b.push_back(b[from + i % (b.size() - from)]);
            continue;
        }
        bytes r = random_bytes(8 + rng() % 40, rng());
        for (int i = 0; i < 20; ++i) {
            r[rng() % r.size()] = static_cast<std::uint8_t>(rng());
            b.insert(b.end(), r.begin(), r.end());
        }
    }
    b.resize(n);
    return b;
}

// Long runs of one byte and long repeats of short periods: matches beyond
// the high length tree, into the extension.
bytes run_data(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    bytes b;
    while (b.size() < n) {
        if (rng() % 2) {
            b.insert(b.end(), 300 + rng() % 3000, static_cast<std::uint8_t>(rng()));
        } else {
            const bytes unit = random_bytes(1 + rng() % 12, rng());
            for (std::size_t i = 0, reps = 50 + rng() % 400; i < reps; ++i) b.insert(b.end(), unit.begin(), unit.end());
        }
    }
    b.resize(n);
    return b;
}

struct data_kind {
    const char* name;
    bytes (*make)(std::size_t, std::uint32_t);
};
constexpr data_kind kinds[] = {
    {"text", text_data}, {"code", code_data}, {"records", record_data}, {"runs", run_data}, {"random", random_bytes}};
constexpr std::size_t kind_count = sizeof kinds / sizeof *kinds;
// Input sizes in KiB, taken in turn. Larger inputs (and lc + lp = 13,
// whose probability array alone is 12 MiB) slow the fuzzers down more than
// they add.
constexpr std::size_t sizes_kib[] = {2, 4, 8, 12, 3, 6, 16, 5};

// --- models ---

struct model {
    std::uint8_t type_byte, param, flags;
};

// Type bytes with a built-in parameter byte (0x11: 0x5D, the others 0x00),
// parameter bytes from each corner (0, lc 8, 45, lp or pb 5, all high) and
// type-9 flags of every kind (literal record steps, records of their own,
// the continue flag's start, bit 7).
constexpr model models[] = {
    {0x11, 0, 0},       {0x21, 0, 0},       {0x01, 0x00, 0},    {0x01, 0x08, 0},    {0x01, 0x2D, 0},
    {0x01, 0xE1, 0},    {0x01, 0xFF, 0},    {0x15, 0, 0},       {0x05, 0x15, 0},    {0x05, 0x08, 0},
    {0x05, 0x2D, 0},    {0x05, 0xE1, 0},    {0x05, 0xFF, 0},    {0x19, 0, 0x00},    {0x19, 0, 0x40},
    {0x09, 0x15, 0x7C}, {0x09, 0x15, 0x3F}, {0x09, 0x2D, 0x43}, {0x09, 0x5D, 0xC1}, {0x09, 0xFF, 0x7F},
    {0x09, 0x08, 0xBE}, {0x09, 0x15, 0x80},
};

std::string hex(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%02x", v & 0xFF);
    return s;
}

std::string model_name(const model& m, t01::ChangePolicy p) {
    std::string s = "t" + hex(m.type_byte);
    if ((m.type_byte >> 4) == 0) s += "_p" + hex(m.param);
    if ((m.type_byte & 15) == 9) s += "_f" + hex(m.flags);
    return s + (p == t01::ChangePolicy::cycle ? "_cycle" : "");
}

// --- images ---

pack::LinkedProgram program(std::size_t code_size, std::size_t data_size, std::uint32_t seed) {
    pack::LinkedProgram p;
    p.code = code_data(code_size, seed);
    p.data = text_data(data_size, seed + 1);
    p.data.resize(p.data.size() + 64, 0);  // .bss-like zeros at the end
    for (std::uint32_t at = 16; at + 4 <= p.code.size(); at += 97 + seed % 50)
        p.code_relocs.push_back({at, static_cast<std::uint8_t>(at % 3 == 0 ? pack::base_data : pack::base_code)});
    for (std::uint32_t at = 0; at + 4 <= data_size; at += 4 * (7 + seed % 20))
        p.data_relocs.push_back({at, static_cast<std::uint8_t>(at % 8 == 0 ? pack::base_code : pack::base_data)});
    p.entry = 32;
    return p;
}

struct named {
    std::string name;
    bytes content;
};

std::vector<named> images() {
    pack::ImageOptions simple;
    simple.simple = true;
    pack::ImageOptions prefixed = simple;
    prefixed.prefix = true;
    prefixed.start_registers = 2;
    prefixed.eax = 0x1234;
    prefixed.ecx = 7;
    pack::ImageOptions plain;
    return {
        {"simple_6k", pack::simple_image(code_data(6 << 10, 11), simple)},
        {"simple_prefix_3k", pack::simple_image(code_data(3 << 10, 12), prefixed)},
        {"directive_14k", pack::directive_image(program(8 << 10, 6 << 10, 13), plain)},
        {"directive_40k", pack::directive_image(program(28 << 10, 12 << 10, 14), plain)},
    };
}

// An image as t01pack writes it with --pack METHOD (0: none), --model,
// --change-points and --compact (form nibble 0 to 3; -1: not compact).
bytes packed_file(const named& image, int method, unsigned model_type, int compact_form,
                  t01::ChangePolicy policy = t01::ChangePolicy::keep) {
    pack::ContainerOptions o;
    o.method = method;
    o.model_type = model_type;
    o.compact = compact_form >= 0;
    o.compact_form = compact_form;
    o.policy = policy;
    return pack::apply_container_options(image.content, o, image.name);
}

// Images in the compact form: every form nibble, and the models that form
// 0 names in its stream.
std::vector<named> compact_images(const std::vector<named>& imgs) {
    const struct {
        int form;
        unsigned model_type;
        t01::ChangePolicy policy;
    } forms[] = {{0, 9, t01::ChangePolicy::keep}, {0, 5, t01::ChangePolicy::cycle},
                 {0, 1, t01::ChangePolicy::keep}, {1, 5, t01::ChangePolicy::keep},
                 {2, 9, t01::ChangePolicy::keep}, {3, 1, t01::ChangePolicy::keep}};
    std::vector<named> out;
    std::size_t i = 0;
    for (const auto& f : forms) {
        const named& img = imgs[i++ % imgs.size()];
        out.push_back({"compact" + std::to_string(f.form) + "_t" + std::to_string(f.model_type) +
                           (f.policy == t01::ChangePolicy::cycle ? "_cycle_" : "_") + img.name,
                       packed_file(img, 0, f.model_type, f.form, f.policy)});
    }
    return out;
}

// --- files ---

void put(const std::string& dir, const std::string& name, const bytes& b) {
    const std::string path = dir + "/" + name, tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(b.data(), 1, b.size(), f) == b.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "fuzz_make_seeds: cannot write %s\n", path.c_str());
        if (f) std::remove(tmp.c_str());
        std::exit(1);
    }
}

// A copy with one to three bits flipped in [from, to).
bytes flipped(bytes b, std::size_t from, std::size_t to, std::mt19937& rng) {
    if (to > b.size()) to = b.size();
    for (unsigned i = 0, n = 1 + rng() % 3; i < n && from < to; ++i)
        b[from + rng() % (to - from)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
    return b;
}

// Writes the seed and a copy flipped behind `from`, which keeps the flips
// out of what comes before the coded data (the harness's bytes, a header).
void put_pair(const std::string& dir, const std::string& name, const bytes& b, std::size_t from, std::mt19937& rng) {
    put(dir, name, b);
    put(dir, name + "_flipped", flipped(b, from, b.size(), rng));
}

bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Container header, size and options: the coded data starts about here.
constexpr std::size_t coded_from = 16 + 6;

// The data of the i-th input: the kinds and sizes in turn.
bytes data_of(std::size_t i, std::size_t largest, std::string& kind) {
    const data_kind& k = kinds[i % kind_count];
    kind = k.name;
    return k.make(std::min(sizes_kib[i % std::size(sizes_kib)] << 10, largest), static_cast<std::uint32_t>(100 + i));
}

// Every container: the byte-oriented methods at three levels, method 0x89
// with every model and change policy.
struct container_case {
    std::string name;
    t01::EncodeOptions options;
};

std::vector<container_case> container_cases() {
    std::vector<container_case> cases;
    for (auto method : {t01::ContainerMethod::nibble_lz, t01::ContainerMethod::reservoir_lz})
        for (int level : {1, 5, 9}) {
            t01::EncodeOptions o;
            o.method = method;
            o.level = level;
            cases.push_back({"0x" + hex(static_cast<unsigned>(method)) + "_l" + std::to_string(level), o});
        }
    for (const model& m : models) {
        if (!t01::rcm_head_valid({m.type_byte, m.param, m.flags})) {
            std::fprintf(stderr, "fuzz_make_seeds: %s is no valid model\n", model_name(m, {}).c_str());
            std::exit(1);
        }
        for (auto p : {t01::ChangePolicy::keep, t01::ChangePolicy::cycle}) {
            if (p == t01::ChangePolicy::cycle && (m.type_byte & 15) == 1) continue;  // no change points
            t01::EncodeOptions o;
            o.method = t01::ContainerMethod::range_lz;
            o.level = 1 + static_cast<int>(cases.size() % 9);
            o.range_lz.head = {m.type_byte, m.param, m.flags};
            o.range_lz.policy = p;
            cases.push_back({"0x89_" + model_name(m, p), o});
        }
    }
    return cases;
}

// A container whose last symbol has a length no encoder writes: high
// symbol 248 + k with v = 2^(k+1) - 1, so 2^(k+1) - 2 further bits (254 for
// k = 7), in a new match (whose distance follows them) or a repeat, behind
// 2000 bytes of text; the copy runs to the declared end.
bytes long_length_container(std::uint8_t type_byte, unsigned k, bool repeat, std::mt19937& rng) {
    bytes data = text_data(2000, 5);
    for (int i = 0; i < 200; ++i) data.push_back(data[data.size() - 40]);
    t01::RcmWriter w;
    t01::rcw_start(w, {type_byte, 0, 0x40}, data.data(), data.size(), t01::ChangePolicy::keep);
    while (w.pos < 2000) t01::rcw_literal(w);
    t01::LongLength len{k, (2u << k) - 1, {}};
    for (auto& b : len.bits) b = static_cast<std::uint8_t>(rng());
    if (repeat) {
        t01::rcw_match(w, 40, 4);
        t01::rcw_rep(w, 0, len);
    } else {
        t01::rcw_match(w, 40, len);
    }
    bytes c{0x89};
    c.insert(c.end(), t01::container_signature.begin(), t01::container_signature.end());
    std::uint8_t size[5];
    t01::hdr_fixed5(static_cast<std::uint32_t>(data.size()), size);
    c.insert(c.end(), size, size + 5);
    const bytes stream = t01::rcw_finish(w);
    c.insert(c.end(), stream.begin(), stream.end());
    return c;
}

// cmp_decode: a mode byte, then a container (0), an app file (1) or an
// image behind the magic and the compact marker (2).
void cmp_decode_seeds(const std::string& dir, const std::vector<named>& imgs) {
    std::mt19937 rng(1);
    for (std::uint8_t type_byte : bytes{0x11, 0x15, 0x19})
        for (unsigned k : {5u, 7u})
            for (bool repeat : {false, true})
                put_pair(dir,
                         "gen_0x89_t" + hex(type_byte) + "_long_k" + std::to_string(k) + (repeat ? "_rep" : "_match"),
                         bytes{0} + long_length_container(type_byte, k, repeat, rng), 1 + coded_from, rng);
    std::size_t i = 0;
    for (const container_case& c : container_cases()) {
        std::string kind;
        // Changing s and t in turn makes streams slow to decode and large.
        const bool cycle = c.options.range_lz.policy == t01::ChangePolicy::cycle;
        const bytes data = data_of(i++, cycle ? 4 << 10 : 16 << 10, kind);
        const bytes seed = bytes{0} + t01::encode_container(data.data(), data.size(), c.options);
        put_pair(dir, "gen_" + c.name + "_" + kind, seed, 1 + coded_from, rng);
    }
    // App files as t01pack writes them with --pack (and --compact).
    const struct {
        const char* name;
        int method;
        unsigned model_type;
        int compact_form;
        t01::ChangePolicy policy;
    } files[] = {
        // The images in turn; the change policy cycle costs room, so not on
        // the largest.
        {"app_0x89_t5_cycle", 0x89, 5, -1, t01::ChangePolicy::cycle},
        {"app_0x83", 0x83, 9, -1, t01::ChangePolicy::keep},
        {"app_0x85", 0x85, 9, -1, t01::ChangePolicy::keep},
        {"app_0x89_t1", 0x89, 1, -1, t01::ChangePolicy::keep},
        {"app_0x89_t9", 0x89, 9, -1, t01::ChangePolicy::keep},
        {"app_0x85_compact", 0x85, 9, 0, t01::ChangePolicy::keep},
    };
    i = 0;
    for (const auto& f : files) {
        const named& img = imgs[i++ % imgs.size()];
        const bytes file = packed_file(img, f.method, f.model_type, f.compact_form, f.policy);
        put_pair(dir, std::string("gen_") + f.name + "_" + img.name, bytes{1} + file, 1 + coded_from, rng);
    }
    for (const named& c : compact_images(imgs))
        put_pair(dir, "gen_" + c.name, bytes{2} + bytes(c.content.begin() + 3, c.content.end()), 1 + 4, rng);
}

// cmp_getsize: a container of each method; the flipped copies change the
// 32 bytes that detection reads.
void cmp_getsize_seeds(const std::string& dir) {
    std::mt19937 rng(2);
    const bytes data = text_data(2 << 10, 7);
    const struct {
        const char* name;
        t01::ContainerMethod method;
        std::uint8_t type_byte;
    } cases[] = {{"0x83", t01::ContainerMethod::nibble_lz, 0},
                 {"0x85", t01::ContainerMethod::reservoir_lz, 0},
                 {"0x89_t11", t01::ContainerMethod::range_lz, 0x11},
                 {"0x89_t15", t01::ContainerMethod::range_lz, 0x15},
                 {"0x89_t19", t01::ContainerMethod::range_lz, 0x19}};
    for (const auto& c : cases) {
        t01::EncodeOptions o;
        o.method = c.method;
        o.range_lz.head = {c.type_byte, 0, 0x40};
        const bytes seed = t01::encode_container(data.data(), data.size(), o);
        put(dir, std::string("gen_") + c.name, seed);
        put(dir, std::string("gen_") + c.name + "_flipped", flipped(seed, 0, 32, rng));
    }
}

// container_round_trip: the harness's option bytes (method, level and
// compact form; model type index, parameter byte, flags; change policy),
// then the data (16 KiB at most). Its data is any data, so no flipped
// copies.
void round_trip_seeds(const std::string& dir) {
    enum : std::uint8_t { m83 = 0, m85 = 1, m89 = 2, compact = 3, own_model = 4 };
    // The harness's model types, by index: 0x01, 0x11, 0x21, 0x05, 0x15, 0x09, 0x19.
    const struct {
        std::uint8_t method, level, type_index, param, flags, cycle;
    } cases[] = {
        {m83, 1, 0, 0, 0, 0},         {m83, 9, 0, 0, 0, 0},         {m85, 2, 0, 0, 0, 0},
        {m85, 7, 0, 0, 0, 0},         {m89, 3, 0, 0x5D, 0, 0},      {m89, 6, 0, 0x08, 0, 0},
        {m89, 1, 0, 0xE1, 0, 0},      {m89, 5, 1, 0, 0, 0},         {m89, 9, 2, 0, 0, 0},
        {m89, 4, 3, 0xFF, 0, 1},      {m89, 2, 3, 0xE9, 0, 0},      {m89, 6, 4, 0, 0, 1},
        {m89, 6, 5, 0x15, 0x7C, 0},   {m89, 3, 5, 0x15, 0x3F, 1},   {m89, 8, 5, 0x2D, 0x43, 1},
        {m89, 5, 5, 0x5D, 0xC1, 0},   {m89, 7, 6, 0, 0x40, 1},      {compact, 6, 4, 0, 0, 0},
        {compact, 3, 6, 0, 0x7F, 1},  {compact, 5, 2, 0, 0, 0},     {compact | own_model, 6, 5, 0x15, 0x7C, 1},
        {compact | own_model, 2, 1, 0, 0, 0},
    };
    std::size_t i = 0;
    for (const auto& c : cases) {
        std::string kind;
        const bytes data = data_of(i++, 8 << 10, kind);  // the encoder at level 9 is slow
        const bytes seed = bytes{static_cast<std::uint8_t>(c.method | (c.level - 1) << 4), c.type_index, c.param,
                                 c.flags, c.cycle} +
                           data;
        char name[64];
        std::snprintf(name, sizeof name, "gen_%02x_%u_%02x_%02x_%u_%s", seed[0], c.type_index, c.param, c.flags,
                      c.cycle, kind.c_str());
        put(dir, name, seed);
    }
}

// image_dump: images plain, in containers and in the compact form.
void image_dump_seeds(const std::string& dir, const std::vector<named>& imgs) {
    std::mt19937 rng(3);
    for (const named& img : imgs) put_pair(dir, "gen_" + img.name, img.content, 2, rng);
    const named& img = imgs[2];
    for (int method : {0x83, 0x85, 0x89})
        put_pair(dir, "gen_0x" + hex(static_cast<unsigned>(method)) + "_" + img.name,
                 packed_file(img, method, 9, -1), coded_from, rng);
    for (const named& c : compact_images(imgs)) put_pair(dir, "gen_" + c.name, c.content, 4, rng);
    put_pair(dir, "gen_0x89_compact_" + img.name, packed_file(img, 0x89, 9, 0), coded_from, rng);
}

// rjc: the mode byte (bit 0: the region words below instead of the
// loader's arguments; bit 1: to absolute first), the region start, block
// address and region end as little-endian words, then i386 code of several
// KiB, so that the scan runs between candidates as it does over real code.
void rjc_seeds(const std::string& dir) {
    const auto word = [](std::uint32_t v) {
        return bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(v >> 24)};
    };
    for (std::uint8_t mode = 0; mode < 4; ++mode) {
        const std::size_t size = (4 + 4 * std::size_t{mode}) << 10;
        const bytes seed = bytes{mode} + word(0x100) + word(0x1000) + word(0x1000 + static_cast<std::uint32_t>(size)) +
                           code_data(size, 40 + mode);
        put(dir, "gen_code_mode" + std::to_string(mode), seed);
    }
}

// load_sections: directive-form images behind their magic, with multi-KiB
// code and data blocks that fit the harness's 8 KiB code area, so that the
// blocks are copied in bulk; and a flipped copy of each.
void load_sections_seeds(const std::string& dir) {
    std::mt19937 rng(4);
    const std::size_t sizes[][2] = {{4 << 10, 2 << 10}, {6 << 10, 5 << 10}};
    std::uint32_t seed = 50;
    for (const auto& size : sizes) {
        const bytes image = pack::directive_image(program(size[0], size[1], seed++), pack::ImageOptions{});
        put_pair(dir, "gen_directive_" + std::to_string(size[0] >> 10) + "k_" + std::to_string(size[1] >> 10) + "k",
                 bytes(image.begin() + 2, image.end()), 0, rng);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS (the folder that holds one folder per target)\n");
        return 2;
    }
    const std::string corpus = argv[1];
    const std::vector<named> imgs = images();
    cmp_decode_seeds(corpus + "/cmp_decode", imgs);
    cmp_getsize_seeds(corpus + "/cmp_getsize");
    round_trip_seeds(corpus + "/container_round_trip");
    image_dump_seeds(corpus + "/image_dump", imgs);
    rjc_seeds(corpus + "/rjc");
    load_sections_seeds(corpus + "/load_sections");
    return 0;
}
