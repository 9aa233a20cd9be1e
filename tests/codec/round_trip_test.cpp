// Encoder to decoder: every method on every kind of data, every model
// type, parameter byte and type-9 flag combination, and symbol scripts
// that reach every symbol kind, every length class and every distance-slot
// class the data size allows, with change points that change s and t.
#include "codec/byte_lz/byte_lz_encoder.h"
#include "codec/container/container_encoder.h"
#include "codec/range_lz/rcm_prices.h"
#include "codec/range_lz/rcm_writer.h"
#include "codec/rangecoder/range_decoder.h"
#include "tests/support/container_bytes.h"
#include "tests/support/process.h"
#include "tests/support/sample_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace t01test;

namespace {

// --- data ---

// Runs, periods of many lengths, and fixed-size records whose fields change
// a little from one to the next: long matches, recent distances, near and
// far distances.
bytes structured_data(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    bytes b;
    while (b.size() < n) {
        switch (rng() % 5) {
        case 0: b.insert(b.end(), 1 + rng() % 3000, static_cast<std::uint8_t>(rng())); break;
        case 1: {
            const std::size_t period = 1 + rng() % 40, reps = 1 + rng() % 100;
            bytes unit = random_bytes(period, rng());
            for (std::size_t i = 0; i < reps; ++i) b.insert(b.end(), unit.begin(), unit.end());
            break;
        }
        case 2: {
            const std::size_t rec = 8 + rng() % 56;
            bytes r = random_bytes(rec, rng());
            for (int i = 0; i < 50; ++i) {
                r[rng() % rec] = static_cast<std::uint8_t>(rng());
                b.insert(b.end(), r.begin(), r.end());
            }
            break;
        }
        case 3:
            if (b.size() > 16) {
                const std::size_t from = rng() % b.size(), len = std::min<std::size_t>(b.size() - from, rng() % 500);
                b.insert(b.end(), b.begin() + static_cast<std::ptrdiff_t>(from),
                         b.begin() + static_cast<std::ptrdiff_t>(from + len));
            }
            break;
        default: {
            const bytes r = random_bytes(1 + rng() % 64, rng());
            b.insert(b.end(), r.begin(), r.end());
        }
        }
    }
    b.resize(n);
    return b;
}

bytes text_data() { return text_bytes(read_file(T01_TEXT_SAMPLE)); }
bytes binary_data() {
    bytes b = text_bytes(read_file(T01_BINARY_SAMPLE));
    if (b.size() > 600000) b.resize(600000);
    return b;
}

std::optional<bytes> round_trip(const bytes& data, const t01::EncodeOptions& o) {
    const bytes c = t01::encode_container(data.data(), data.size(), o);
    return decode_exact(c, static_cast<std::uint32_t>(data.size()));
}

t01::EncodeOptions method_options(std::uint8_t method, int level = 5) {
    t01::EncodeOptions o;
    o.method = static_cast<t01::ContainerMethod>(method);
    o.level = level;
    return o;
}

TEST(RoundTrip, EveryMethodOnEveryKindOfData) {
    const struct {
        const char* what;
        bytes data;
    } inputs[] = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"random", random_bytes(70000, 1)},
        {"one long run", bytes(300000, 0x7A)},
        {"structured", structured_data(400000, 2)},
        {"text", text_data()},
        {"binary", binary_data()},
    };
    for (std::uint8_t method : bytes{0x83, 0x85, 0x89}) {
        for (const auto& in : inputs) {
            const auto out = round_trip(in.data, method_options(method));
            ASSERT_TRUE(out) << int(method) << " " << in.what;
            EXPECT_TRUE(*out == in.data) << int(method) << " " << in.what;
        }
    }
}

TEST(RoundTrip, EveryLevel) {
    const bytes data = structured_data(100000, 3);
    for (std::uint8_t method : bytes{0x83, 0x85, 0x89})
        for (int level = 1; level <= 9; ++level) {
            const auto out = round_trip(data, method_options(method, level));
            EXPECT_TRUE(out && *out == data) << int(method) << " level " << level;
        }
}

TEST(RoundTrip, ByteLzAtTheSizeClassLimit) {
    // 8 MiB is the most methods 0x83 and 0x85 hold.
    bytes data = structured_data(1 << 16, 4);
    data.resize(t01::byte_lz_max_size);
    for (std::size_t i = 1 << 16; i < data.size(); ++i) data[i] = data[i - 65000];
    for (std::uint8_t method : bytes{0x83, 0x85}) {
        const auto out = round_trip(data, method_options(method, 2));
        EXPECT_TRUE(out && *out == data) << int(method);
    }
    EXPECT_FALSE(t01::encode_refusal(t01::byte_lz_max_size, method_options(0x83)).size());
    EXPECT_TRUE(t01::encode_refusal(t01::byte_lz_max_size + 1, method_options(0x85)).size());
    EXPECT_FALSE(t01::encode_refusal(t01::byte_lz_max_size + 1, method_options(0x89)).size());
}

t01::EncodeOptions range_options(std::uint8_t type_byte, std::uint8_t param, std::uint8_t flags,
                                 t01::ChangePolicy policy = t01::ChangePolicy::keep) {
    t01::EncodeOptions o;
    o.method = t01::ContainerMethod::range_lz;
    o.level = 3;
    o.range_lz.head = {type_byte, param, flags};
    o.range_lz.policy = policy;
    return o;
}

TEST(RoundTrip, RangeLzEveryModelTypeAndParameterByte) {
    const bytes data = structured_data(3000, 5);
    for (std::uint8_t type : bytes{0x01, 0x05, 0x09})
        for (int param = 0; param < 256; ++param) {
            const auto out = round_trip(data, range_options(type, static_cast<std::uint8_t>(param), 0x40));
            EXPECT_TRUE(out && *out == data) << "type " << int(type) << " parameter " << param;
        }
    for (std::uint8_t built_in : bytes{0x11, 0x21, 0x15, 0x19}) {
        const auto out = round_trip(data, range_options(built_in, 0, 0x7F));
        EXPECT_TRUE(out && *out == data) << "type byte " << int(built_in);
    }
}

TEST(RoundTrip, RangeLzEveryFlagCombinationWithAndWithoutChanges) {
    const bytes data = structured_data(20000, 6);
    for (int flags = 0; flags < 256; ++flags)
        for (auto policy : {t01::ChangePolicy::keep, t01::ChangePolicy::cycle}) {
            const auto out = round_trip(data, range_options(0x09, 0x15, static_cast<std::uint8_t>(flags), policy));
            EXPECT_TRUE(out && *out == data) << "flags " << flags << " policy " << int(policy);
        }
}

TEST(RoundTrip, RangeLzOnTextWithChangePointsThatChangeSAndT) {
    const bytes data = text_data();
    for (std::uint8_t type : bytes{0x05, 0x09, 0x01}) {
        const auto out = round_trip(data, range_options(type, 0x5D, 0x47, t01::ChangePolicy::cycle));
        EXPECT_TRUE(out && *out == data) << int(type);
    }
}

// Data whose bytes depend on their place in a 4-byte word and not on the
// byte before: the low bits are the place, the high bits random.
bytes word_data(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((rng() % 16) << 4 | (i % 4));
    return b;
}

TEST(RoundTrip, RangeLzParametersChosenForTheData) {
    const struct {
        const char* name;
        bytes data;
        unsigned lp;  // of the choice
    } cases[] = {
        {"text", text_data(), 0},
        {"4-byte words", word_data(300000, 5), 2},
    };
    for (const auto& c : cases) {
        for (std::uint8_t type : bytes{0x01, 0x05, 0x09}) {
            const std::uint8_t p = t01::choose_model_params(c.data.data(), c.data.size(), {type, 0, 0x7C});
            const unsigned lp = type == 1 ? (p % 45) / 9 : p / 45u;
            EXPECT_EQ(lp, c.lp) << c.name << " type " << int(type) << " param " << int(p);
            const auto out = round_trip(c.data, range_options(type, p, 0x7C));
            EXPECT_TRUE(out && *out == c.data) << c.name << " type " << int(type);
        }
    }
    // Data of no bytes keeps the usual parameters.
    EXPECT_EQ(t01::choose_model_params(nullptr, 0, {0x09, 0, 0}), t01::rcm_param_byte(9, 3, 0, 2));
    EXPECT_EQ(t01::rcm_param_byte(1, 3, 0, 2), 0x5D);
    EXPECT_EQ(t01::rcm_param_byte(9, 3, 0, 2), 0x15);
}

// The optimal parser weighs its choices with a table of -log2 built at
// compile time; a fault there would only show as worse compression.
TEST(RangeLzPrices, TheTableOfBitCostsAgreesWithLog2) {
    for (std::uint32_t i = 0; i < 4096; ++i) {
        const double want = -std::log2((i + 0.5) / 4096.0) * 16;
        EXPECT_NEAR(t01::price_table.v[i], want, 0.6) << i;
    }
    EXPECT_EQ(t01::price_bit(0x8000, 1), 16u);  // one bit
    EXPECT_EQ(t01::price_bit(0x8000, 0), 16u);
}

// --- symbol scripts ---

enum class sym : std::uint8_t { literal, match, rep, short_rep };

struct step {
    sym kind;
    std::uint32_t arg;   // distance of a match, index of a repeat
    std::uint64_t count;
};

struct script {
    std::vector<step> steps;
    bytes out;  // what the steps produce
};

// Distances from every slot class that the bytes written allow, lengths from
// every length class (low, mid, high, extension).
script random_script(std::size_t target, std::uint32_t seed) {
    std::mt19937 rng(seed);
    script s;
    std::uint32_t rep[4] = {1, 2, 3, 4};
    auto copy = [&](std::uint32_t dist, std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i) s.out.push_back(s.out[s.out.size() - dist]);
    };
    auto length = [&]() -> std::uint64_t {
        switch (rng() % 8) {
        case 0: case 1: case 2: return 2 + rng() % 8;      // low
        case 3: case 4: return 10 + rng() % 8;             // mid
        case 5: case 6: return 18 + rng() % 249;           // high
        default: return rng() % 2 ? 18 + rng() % 249 : 267 + rng() % (rng() % 32 == 0 ? 70000 : 1000);  // extension
        }
    };
    while (s.out.size() < target) {
        const std::size_t pos = s.out.size();
        const unsigned pick = pos == 0 ? 0 : rng() % 10;
        if (pick < 4) {
            s.steps.push_back({sym::literal, 0, 1});
            s.out.push_back(static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 'a' + rng() % 6));
        } else if (pick < 7) {
            const unsigned top = 31 - static_cast<unsigned>(__builtin_clz(static_cast<std::uint32_t>(pos)));
            const unsigned k = rng() % (top + 1);
            std::uint32_t dist = (1u << k) + (k ? rng() % (1u << k) : 0);
            if (dist > pos) dist = static_cast<std::uint32_t>(pos);
            const std::uint64_t count = length();
            s.steps.push_back({sym::match, dist, count});
            rep[3] = rep[2];
            rep[2] = rep[1];
            rep[1] = rep[0];
            rep[0] = dist;
            copy(dist, count);
        } else if (pick < 9) {
            const unsigned i = rng() % 4;
            if (rep[i] > pos) continue;
            const std::uint32_t d = rep[i];
            for (unsigned j = i; j > 0; --j) rep[j] = rep[j - 1];
            rep[0] = d;
            const std::uint64_t count = length();
            s.steps.push_back({sym::rep, i, count});
            copy(d, count);
        } else {
            if (rep[0] > pos) continue;
            s.steps.push_back({sym::short_rep, 0, 1});
            copy(rep[0], 1);
        }
    }
    return s;
}

// Starts the writer on the data and codes the steps.
void write_steps(const bytes& data, const std::vector<step>& steps, const t01::RcmHeadBytes& head,
                 t01::ChangePolicy policy, t01::RcmWriter& w) {
    t01::rcw_start(w, head, data.data(), data.size(), policy);
    for (const step& st : steps) {
        switch (st.kind) {
        case sym::literal: t01::rcw_literal(w); break;
        case sym::match: t01::rcw_match(w, st.arg, st.count); break;
        case sym::rep: t01::rcw_rep(w, st.arg, st.count); break;
        case sym::short_rep: t01::rcw_short_rep(w); break;
        }
    }
}

// Replays a script through the writer: the method-0x89 stream.
bytes write_script(const script& s, const t01::RcmHeadBytes& head, t01::ChangePolicy policy,
                   t01::RcmWriter& w) {
    write_steps(s.out, s.steps, head, policy, w);
    return t01::rcw_finish(w);
}

bytes container_of_stream(std::uint32_t size, const bytes& stream) {
    return container_head(0x89) + hdr_number(size) + stream;
}

// The decoder reads exactly the bytes of the stream that the writer says
// its bits need: with them it decodes `want`, with one fewer it fails.
void expect_reads_exactly(const bytes& stream, const bytes& want, std::size_t reads, const std::string& what) {
    const auto size = static_cast<std::uint32_t>(want.size());
    const bytes c = container_of_stream(size, stream);
    const std::size_t head = c.size() - stream.size();
    const auto out = decode_exact(c, size, head + reads);
    EXPECT_TRUE(out && *out == want) << what;
    EXPECT_FALSE(decode_exact(c, size, head + reads - 1)) << what << ": a byte fewer";
}

TEST(RangeLzSymbols, ScriptsOfEverySymbolKindDecodeToTheirOutput) {
    const t01::RcmHeadBytes heads[] = {{0x11, 0, 0}, {0x01, 0x00, 0}, {0x01, 0xFF, 0}, {0x05, 0x15, 0},
                                       {0x05, 0xFF, 0}, {0x09, 0x15, 0x00}, {0x09, 0x2D, 0x7F}, {0x19, 0, 0xBF}};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const script s = random_script(400000, seed);
        for (const auto& head : heads)
            for (auto policy : {t01::ChangePolicy::keep, t01::ChangePolicy::cycle}) {
                t01::RcmWriter w;
                const bytes stream = write_script(s, head, policy, w);
                const auto out = decode_exact(container_of_stream(static_cast<std::uint32_t>(s.out.size()), stream),
                                              static_cast<std::uint32_t>(s.out.size()));
                EXPECT_TRUE(out && *out == s.out)
                    << "seed " << seed << " type byte " << int(head.type_byte) << " policy " << int(policy);
                if (policy == t01::ChangePolicy::cycle && (head.type_byte & 15) != 1) {
                    EXPECT_GT(w.changes, 0u);
                    EXPECT_GT(w.change_points, w.changes);  // some change points keep their record
                }
            }
    }
}

// The optimal parser's tables against the cells they come from, each value
// priced bit by bit along its path, after a script has moved the cells.
TEST(RangeLzPrices, TablesAgreeWithTheirCellsBitByBit) {
    using namespace t01::rcm;
    const script s = random_script(100000, 7);
    for (const t01::RcmHeadBytes head : {t01::RcmHeadBytes{0x05, 0x15, 0}, t01::RcmHeadBytes{0x01, 0x00, 0}}) {
        t01::RcmWriter w;
        write_steps(s.out, s.steps, head, t01::ChangePolicy::keep, w);
        t01::RcmPrices pr;
        t01::refresh_prices(w, pr);
        const auto path = [&](std::uint32_t base, std::uint32_t value, unsigned nbits) {
            std::uint32_t price = 0, node = 1;
            for (unsigned i = nbits; i-- > 0;) {
                const std::uint32_t bit = (value >> i) & 1;
                price += t01::price_cell(w, base + node, bit);
                node = 2 * node + bit;
            }
            return price;
        };
        const std::uint32_t D = w.m.decision;
        for (std::uint32_t kind = 0; kind < 2; ++kind) {
            const std::uint32_t c1 = t01::price_cell(w, len_choice(kind), 1 - D);
            const std::uint32_t c1d = t01::price_cell(w, len_choice(kind), D);
            const std::uint32_t c2 = t01::price_cell(w, len_choice2(kind), 1 - D);
            const std::uint32_t c2d = t01::price_cell(w, len_choice2(kind), D);
            for (std::uint32_t ps = 0; ps < pr.pos_states; ++ps)
                for (std::uint32_t code = 0; code + 2 <= t01::price_max_len; ++code) {
                    const std::uint32_t want = code < 8    ? c1 + path(len_low_base(ps, kind), code, 3)
                                               : code < 16 ? c1d + c2 + path(len_mid_base(ps, kind), code - 8, 3)
                                                           : c1d + c2d + path(len_high_base(kind), code - 16, 8);
                    ASSERT_EQ(t01::length_price(pr, kind, ps, code + 2), want) << kind << " " << ps << " " << code;
                }
        }
        const unsigned align = (head.type_byte & 15) == 1 ? 4 : 6;
        for (std::uint32_t ls = 0; ls < 4; ++ls)
            for (std::uint32_t slot = 0; slot < 64; ++slot) {
                const std::uint32_t direct = slot >= 14 ? (((slot >> 1) - 1) - align) * 16 : 0;
                ASSERT_EQ(pr.slot[ls][slot], path(slot_base(ls), slot, 6) + direct) << ls << " " << slot;
            }
        for (std::uint32_t r = 0; r < (1u << align); ++r)
            ASSERT_EQ(pr.align[r], path(align_base, t01::bit_reverse(r, align), align)) << r;
    }
}

TEST(RangeLzSymbols, OneSymbolOfEachKindAndLengthEdge) {
    // Edges of the length classes and of the high tree's last symbols.
    for (std::uint64_t count : {2u, 9u, 10u, 17u, 18u, 265u, 266u, 267u, 268u, 269u, 300u, 1000u, 100000u}) {
        for (std::uint8_t type_byte : bytes{0x11, 0x15, 0x19}) {
            script s;
            s.out = text_bytes("xyzw");
            s.steps = {{sym::literal, 0, 1}, {sym::literal, 0, 1}, {sym::literal, 0, 1}, {sym::literal, 0, 1}};
            s.steps.push_back({sym::match, 3, count});
            for (std::uint64_t i = 0; i < count; ++i) s.out.push_back(s.out[s.out.size() - 3]);
            // The match made the distances 3, 1, 2, 3: rep1 (1) to the front,
            // then rep3 (2), then a one-byte repeat of that.
            s.steps.push_back({sym::rep, 1, count});
            for (std::uint64_t i = 0; i < count; ++i) s.out.push_back(s.out[s.out.size() - 1]);
            s.steps.push_back({sym::rep, 3, count});
            for (std::uint64_t i = 0; i < count; ++i) s.out.push_back(s.out[s.out.size() - 2]);
            s.steps.push_back({sym::short_rep, 0, 1});
            s.out.push_back(s.out[s.out.size() - 2]);
            t01::RcmWriter w;
            const bytes stream = write_script(s, {type_byte, 0, 0x40}, t01::ChangePolicy::keep, w);
            expect_reads_exactly(stream, s.out, t01::rcw_bytes_read(w),
                                 "count " + std::to_string(count) + " type byte " + std::to_string(type_byte));
        }
    }
}

// High symbols 253 to 255 (k = 5, 6, 7) carry 31 to 254 further bits, a
// count beyond 2^31 that passes any declared size, so the copy runs to the
// end. Their bits are read all the same: the distance of a new match comes
// behind them. k = 4 with 30 bits is the longest count that fits 32 bits.
TEST(RangeLzSymbols, LongExtendedLengthsAreReadToTheirLastBit) {
    const struct {
        t01::RcmHeadBytes head;
        t01::ChangePolicy policy;
    } models[] = {
        {{0x11, 0, 0}, t01::ChangePolicy::keep},     // type 1: v in direct bits for every k
        {{0x15, 0, 0}, t01::ChangePolicy::keep},     // type 5: v from the extension tree up to k = 5
        {{0x09, 0x2D, 0x7F}, t01::ChangePolicy::cycle},
        {{0x19, 0, 0x00}, t01::ChangePolicy::keep},
    };
    const struct {
        unsigned k;
        std::uint32_t v;  // n = v - 1 bits follow
    } lengths[] = {{4, 31}, {5, 32}, {5, 63}, {6, 64}, {6, 100}, {7, 128}, {7, 255}};
    // New matches from a short slot, one with distance bits in a tree, one
    // with direct and align bits; then repeats of each recent distance.
    const struct {
        sym kind;
        std::uint32_t arg;
    } symbols[] = {{sym::match, 3}, {sym::match, 40}, {sym::match, 1500}, {sym::rep, 0},
                   {sym::rep, 1},   {sym::rep, 2},    {sym::rep, 3}};
    std::mt19937 rng(2025);
    bytes prefix(2000);
    for (auto& b : prefix) b = static_cast<std::uint8_t>('a' + rng() % 26);
    for (const auto& m : models)
        for (const auto& len : lengths)
            for (const auto& symbol : symbols)
                for (bool ones : {false, true}) {
                    t01::LongLength ext{len.k, len.v, {}};
                    for (auto& b : ext.bits) b = ones ? 0xFF : static_cast<std::uint8_t>(rng());
                    // 2000 literals, then three matches that leave the recent
                    // distances at 120, 50, 7, 1, then the long symbol, whose
                    // copy the declared size cuts 64 bytes on.
                    bytes want = prefix;
                    std::vector<step> steps(prefix.size(), {sym::literal, 0, 1});
                    for (std::uint32_t d : {7u, 50u, 120u}) {
                        steps.push_back({sym::match, d, 5});
                        for (int i = 0; i < 5; ++i) want.push_back(want[want.size() - d]);
                    }
                    const std::uint32_t reps[] = {120, 50, 7, 1};
                    const std::uint32_t dist = symbol.kind == sym::match ? symbol.arg : reps[symbol.arg];
                    for (int i = 0; i < 64; ++i) want.push_back(want[want.size() - dist]);
                    t01::RcmWriter w;
                    write_steps(want, steps, m.head, m.policy, w);
                    if (symbol.kind == sym::match)
                        t01::rcw_match(w, symbol.arg, ext);
                    else
                        t01::rcw_rep(w, symbol.arg, ext);
                    ASSERT_EQ(w.pos, want.size());
                    const std::size_t reads = t01::rcw_bytes_read(w);
                    const bytes stream = t01::rcw_finish(w);
                    expect_reads_exactly(stream, want, reads,
                                         "type byte " + std::to_string(m.head.type_byte) + " k " +
                                             std::to_string(len.k) + " v " + std::to_string(len.v) + " " +
                                             (symbol.kind == sym::match ? "match " : "rep ") +
                                             std::to_string(symbol.arg) + (ones ? " ones" : ""));
                }
}

TEST(RangeLzSymbols, StreamsThatBreakTheRulesFail) {
    const bytes data = text_bytes("abcdefgh");
    const struct {
        const char* what;
        std::uint8_t type_byte;
        std::vector<step> steps;
    } cases[] = {
        {"a match first", 0x11, {{sym::match, 1, 2}}},
        {"a match first (type 5)", 0x15, {{sym::match, 1, 2}}},
        {"distance beyond what was written", 0x11, {{sym::literal, 0, 1}, {sym::literal, 0, 1}, {sym::match, 3, 2}}},
        {"distance beyond what was written (type 9)", 0x19,
         {{sym::literal, 0, 1}, {sym::literal, 0, 1}, {sym::match, 3, 2}}},
        {"rep3 (4) after three bytes", 0x11, {{sym::literal, 0, 1}, {sym::literal, 0, 1}, {sym::literal, 0, 1}, {sym::rep, 3, 2}}},
        {"rep3 (4) after three bytes (type 5)", 0x15,
         {{sym::literal, 0, 1}, {sym::literal, 0, 1}, {sym::literal, 0, 1}, {sym::rep, 3, 2}}},
        {"rep1 (2) after one byte", 0x15, {{sym::literal, 0, 1}, {sym::rep, 1, 2}}},
    };
    for (const auto& c : cases) {
        t01::RcmWriter w;
        t01::rcw_start(w, {c.type_byte, 0, 0x40}, data.data(), data.size(), t01::ChangePolicy::keep);
        for (const step& st : c.steps) {
            if (st.kind == sym::literal) t01::rcw_literal(w);
            if (st.kind == sym::match) t01::rcw_match(w, st.arg, st.count);
            if (st.kind == sym::rep) t01::rcw_rep(w, st.arg, st.count);
        }
        // Fill the rest with literals so that only the rule broken above can fail.
        while (w.pos < data.size()) t01::rcw_literal(w);
        const bytes stream = t01::rcw_finish(w);
        EXPECT_FALSE(decode_exact(container_of_stream(8, stream), 8)) << c.what;
    }
    // The same rep3 at four bytes copies from byte 0.
    t01::RcmWriter w;
    const bytes good = text_bytes("abcdabcd");
    t01::rcw_start(w, {0x15, 0, 0x40}, good.data(), good.size(), t01::ChangePolicy::keep);
    for (int i = 0; i < 4; ++i) t01::rcw_literal(w);
    t01::rcw_rep(w, 3, 4);
    const auto out = decode_exact(container_of_stream(8, t01::rcw_finish(w)), 8);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, good);
}

}  // namespace
