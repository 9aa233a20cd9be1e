// The range-coded method: known answers, the stream head and its model
// parameters, the adaptation records, and the range decoder's primitives.
#include "codec/range_lz/rcm_model.h"
#include "codec/rangecoder/range_decoder.h"
#include "tests/support/container_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace t01test;

namespace {

TEST(RangeLz, KnownAnswers) {
    const struct {
        const char* behind_header;
        const char* text;
    } cases[] = {
        {"07 21 CF 66 4C 0B 1F B5 00", "abc"},           // model type 1, parameters 0x00
        {"07 15 13 C9 E3 68 B1 3B 90", "abc"},           // model type 5, parameters 0x00
        {"13 21 CF 66 4C 21 9C C9 90 00", "abcabcabc"},  // type 1: a new match of length code 4 at distance 3
        {"13 15 13 C9 E3 71 35 78 23 2F", "abcabcabc"},  // type 5: the same symbols
    };
    for (const auto& c : cases) {
        const bytes container = container_head(0x89) + from_hex(c.behind_header);
        const auto out = decode_declared(container);
        ASSERT_TRUE(out) << c.behind_header;
        EXPECT_EQ(std::string(out->begin(), out->end()), c.text);
        // Every byte of these streams is needed: one fewer fails.
        EXPECT_FALSE(decode_exact(container, static_cast<std::uint32_t>(out->size()), container.size() - 1))
            << c.behind_header;
    }
}

TEST(RangeLz, OptionPrefixBeforeTheTypeByte) {
    const bytes stream = from_hex("15 13 C9 E3 68 B1 3B 90");  // "abc", model type 5
    const struct {
        const char* options;
        bool ok;
    } cases[] = {
        {"", true},             // the type byte itself reads as options with bit 0 clear
        {"03", true},           // bit 0 set, w = 0: no check at all
        {"83", true},           // w = 0: bit 6 does not skip anything
        {"43", false},          // bit 5 set
        {"07", true},           // w = 1 (512 bytes at most)
        {"87 0B", true},        // w = 1 and bit 6: one number skipped
        {"87", false},          // ... the type byte is taken as that number
    };
    for (const auto& c : cases) {
        const bytes container = container_head(0x89) + from_hex("07") + from_hex(c.options) + stream;
        const auto out = decode_exact(container, 3);
        EXPECT_EQ(out.has_value(), c.ok) << c.options;
        if (out) {
            EXPECT_EQ(std::string(out->begin(), out->end()), "abc") << c.options;
        }
    }
}

TEST(RangeLz, SizeClassOfTheOptionPrefix) {
    // w = 1 allows 512 bytes; the decode is refused before any coded bit.
    const bytes big = container_head(0x89) + hdr_number(513) + from_hex("07 15 13 C9 E3 68 B1 3B 90");
    std::vector<std::uint8_t> out(513);
    EXPECT_EQ(t01::cmp_decode(big.data(), out.data(), big.size()), -1);
}

struct head_case {
    const char* hex;  // type byte onward
    bool ok;
    unsigned type, lc, lp, pb;
};

TEST(RangeLzModel, TypeByteAndParameters) {
    const head_case cases[] = {
        {"11", true, 1, 3, 0, 2},     // built-in 0x5D
        {"21", true, 1, 0, 0, 0},     // built-in 0x00
        {"31", false, 0, 0, 0, 0},
        {"15", true, 5, 0, 0, 0},
        {"19 00", true, 9, 0, 0, 0},
        {"25", false, 0, 0, 0, 0},
        {"29 00", false, 0, 0, 0, 0},
        {"05 2D", true, 5, 0, 1, 0},  // 45: lp 1 for types 5 and 9
        {"01 2D", true, 1, 0, 0, 1},  // 45: pb 1 for type 1
        {"01 5D", true, 1, 3, 0, 2},
        {"09 FF 00", true, 9, 3, 5, 3},  // 255: lp may reach 5
        {"01 FF", true, 1, 3, 3, 5},     // pb may reach 5 in model type 1
        {"03", false, 0, 0, 0, 0},
        {"0D", false, 0, 0, 0, 0},
        {"01", false, 0, 0, 0, 0},       // parameter byte missing
        {"19", false, 0, 0, 0, 0},       // flags byte missing
    };
    for (const auto& c : cases) {
        const bytes b = from_hex(c.hex);
        t01::ByteSource src{b.data(), b.data() + b.size()};
        t01::rcm::ModelHead head;
        ASSERT_EQ(t01::rcm::read_model_head(src, head), c.ok) << c.hex;
        if (!c.ok) continue;
        EXPECT_EQ(src.at, b.data() + b.size()) << c.hex;
        t01::rcm::Model m;
        t01::rcm::derive_model(head, m);
        EXPECT_EQ(m.head.type, c.type) << c.hex;
        EXPECT_EQ(m.lc, c.lc) << c.hex;
        EXPECT_EQ(m.lp, c.lp) << c.hex;
        EXPECT_EQ(m.pb, c.pb) << c.hex;
    }
}

TEST(RangeLzModel, RecordsAndClassesOfEachModelType) {
    using namespace t01::rcm;
    auto set_up = [](std::uint8_t type, std::uint8_t flags, std::vector<t01::ProbCell>& cells) {
        Model m;
        derive_model(ModelHead{type, 0, type == 5 ? std::uint8_t{0x40} : flags}, m);
        cells.assign(cell_count(m.contexts), 0);
        start_model(m, cells.data());
        return m;
    };
    std::vector<t01::ProbCell> cells;

    Model t1 = set_up(1, 0, cells);
    for (unsigned k = 0; k < 32; ++k) EXPECT_EQ(t1.rec[k].countdown, 0u) << k;
    for (unsigned k = 0; k < class_count; ++k) EXPECT_EQ(t1.cls[k], 0u) << k;
    EXPECT_EQ(t1.rmask, 0xFFFFF800u);
    EXPECT_EQ(t1.literal_mode, 0x78u);
    EXPECT_EQ(cells[continue_flag], 0x8000);

    Model t5 = set_up(5, 0, cells);
    EXPECT_EQ((std::array<std::uint8_t, class_count>{8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 18, 18, 18, 8}), t5.cls);
    EXPECT_EQ(t5.rec[rec_rep3].countdown, 0u);
    EXPECT_EQ(t5.rec[4].countdown, 1u);
    EXPECT_EQ(t5.rec[3].countdown, 0u);
    EXPECT_EQ(t5.rec[23].period, 0x4000u);
    EXPECT_EQ(t5.rec[24].period, 0x2000u);
    EXPECT_EQ(cells[continue_flag], 0xFFFF);
    EXPECT_EQ(cells[rep3_confirm], 0xFFFF);
    EXPECT_EQ(t5.rmask, 0xFFFFFFFFu);
    EXPECT_EQ(t5.literal_mode, 0x78u);

    Model t9 = set_up(9, 0x3F, cells);
    EXPECT_EQ((std::array<std::uint8_t, class_count>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}), t9.cls);
    EXPECT_EQ(t9.literal_mode, 0x08u);  // flags 3: a record per bit
    EXPECT_EQ(t9.rec[rec_rep3].countdown, 1u);
    EXPECT_EQ(cells[continue_flag], 0x8000);  // flags bit 6 clear
    EXPECT_EQ(t9.rec[rec_continue].s, 5);
    EXPECT_EQ(cells[rep3_confirm], 0xFFFF);

    Model t9b = set_up(9, 0x41, cells);
    EXPECT_EQ((std::array<std::uint8_t, class_count>{8, 8, 10, 11, 12, 12, 14, 15, 16, 16, 18, 18, 20, 21}), t9b.cls);
    EXPECT_EQ(t9b.literal_mode, 0x38u);
    EXPECT_EQ(cells[continue_flag], 0xFFFF);
    EXPECT_EQ(t9b.rec[rec_continue].s, 0);
    EXPECT_EQ(t9b.rec[rec_continue].t, 1);
    EXPECT_EQ(t9b.rec[rec_new_st].pmin, 1536u);
}

TEST(AdaptiveRecords, LimitsFollowFromSAndT) {
    const struct {
        unsigned s, t;
        std::uint32_t pmin, pmax, qmask;
    } cases[] = {
        {5, 5, 992, 64544, 0xFFE0},
        {9, 2, 1536, 64000, 0xFE00},
        {5, 3, 224, 65312, 0xFFE0},
        {0, 1, 1, 0xFFFF, 0xFFFF},
        {0, 16, 0xFFFF, 0x0001, 0xFFFF},  // s + t above 16: pmin above pmax
        {14, 16, 0xC000, 0x4000, 0xC000},
    };
    for (const auto& c : cases) {
        t01::ProbParams r{};
        t01::rc_setparams(r, c.s, c.t);
        EXPECT_EQ(r.pmin, c.pmin) << c.s << "," << c.t;
        EXPECT_EQ(r.pmax, c.pmax) << c.s << "," << c.t;
        EXPECT_EQ(r.qmask, c.qmask) << c.s << "," << c.t;
        EXPECT_EQ(r.lowmask, ~c.qmask);
    }
}

TEST(AdaptiveRecords, ClampKeepsTheOrderOfItsCases) {
    t01::ProbParams r{};
    t01::rc_setparams(r, 5, 5);
    EXPECT_EQ(t01::prob_clamp(10, r), 992u);
    EXPECT_EQ(t01::prob_clamp(65000, r), 64544u);
    EXPECT_EQ(t01::prob_clamp(0x8001, r), 0x8000u);
    EXPECT_EQ(t01::prob_clamp(0x8000, r), 0x8000u);
    t01::rc_setparams(r, 0, 16);  // pmin 0xFFFF above pmax 1
    EXPECT_EQ(t01::prob_clamp(0x100, r), 0xFFFFu);
    EXPECT_EQ(t01::prob_clamp(0xFFFF, r), 1u);
}

// A decoder on a fixed 4-byte code with all cells at 0x8000 and record 0
// at (5, 5) without countdown. rc_bit is the arithmetic of model types 5
// and 9 (range unmasked), rc_usual_bit<true> that of model type 1 (range
// masked to 0xFFFFF800, cells kept as p / 32).
struct bit_rig {
    std::uint8_t code[8];
    std::vector<t01::ProbCell> cells = std::vector<t01::ProbCell>(16, 0x8000);
    t01::DecoderRecord rec[32] = {};
    t01::RcContext x{};
    explicit bit_rig(std::uint32_t c) {
        for (int i = 0; i < 4; ++i) code[i] = static_cast<std::uint8_t>(c >> (24 - 8 * i));
        for (int i = 4; i < 8; ++i) code[i] = 0;
        for (auto& r : rec) t01::rc_setparams(r.params, 5, 5);
        EXPECT_TRUE(t01::rc_start(x.rc, code, code + 8));
        x.rec = rec;
        x.cells = cells.data();
    }
};

TEST(RangeDecoder, FirstBitAgainstTheMaskedRange) {
    {
        bit_rig rig(0);
        EXPECT_EQ(t01::rc_bit(rig.x.rc, rig.x, rig.x.cells, rig.rec[0]), 1u);
        EXPECT_EQ(rig.x.rc.range, 0x7FFFFFFFu);
        EXPECT_EQ(rig.cells[0], 0x8000 + 0x400);
    }
    {
        bit_rig rig(0xFFFFFFFF);
        EXPECT_EQ(t01::rc_bit(rig.x.rc, rig.x, rig.x.cells, rig.rec[0]), 0u);
        EXPECT_EQ(rig.cells[0], 0x8000 - 0x400);
    }
    {
        bit_rig rig(0);
        rig.cells[0] = 0x8000 >> 5;
        EXPECT_EQ(t01::rc_usual_bit<true>(rig.x.rc, rig.x.cells), 1u);
        EXPECT_EQ(rig.x.rc.range, 0x7FFFFC00u);
        EXPECT_EQ(rig.cells[0], (0x8000 + 0x400) >> 5);
    }
}

TEST(RangeDecoder, DirectBitsAndBitReverse) {
    for (std::uint32_t code : {0u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u}) {
        bit_rig a(code);
        const std::uint32_t v1 = t01::rc_direct(a.x.rc, 3, 1);
        EXPECT_GE(v1, 8u);
        EXPECT_LE(v1, 15u);
        bit_rig b(code);
        EXPECT_EQ(t01::rc_direct(b.x.rc, 3, 0), v1 - 8) << code;
    }
    bit_rig zero(0);
    EXPECT_EQ(t01::rc_direct(zero.x.rc, 3, 1), 15u);  // code 0: every bit is 1
    EXPECT_EQ(t01::bit_reverse(0b1011, 4), 0b1101u);
    EXPECT_EQ(t01::bit_reverse(0x51, 6), 0b100010u);
}

TEST(RangeDecoder, RefusesFewerThanFourStartBytes) {
    const std::uint8_t b[4] = {1, 2, 3, 4};
    t01::RangeDecoder rc;
    EXPECT_FALSE(t01::rc_start(rc, b, b + 3));
    EXPECT_TRUE(t01::rc_start(rc, b, b + 4));
    EXPECT_EQ(rc.code, 0x01020304u);
}

TEST(RangeDecoder, NeedingAByteBeyondTheSourceAbandons) {
    bit_rig rig(0);
    rig.x.rc.end = rig.code + 4;
    // code 0 takes the lower part every time; the range halves per bit and
    // falls to 2^24 after 8 bits, so the 9th needs a source byte.
    for (int i = 0; i < 8; ++i) t01::rc_direct(rig.x.rc, 1, 0);
    EXPECT_THROW(t01::rc_direct(rig.x.rc, 1, 0), t01::DecodeAbandoned);
}

// The bit-by-bit definition of a bit on a record at s = 5, t = 5, on a
// 16-bit cell, for checking the fast forms against: normalise, split at
// ((range & rmask) * p) >> 16, a 1 below, then the update.
struct reference_coder {
    const std::uint8_t* cur;
    const std::uint8_t* end;
    std::uint32_t range, code;
};

void reference_normalize(reference_coder& c) {
    while (c.range < (1u << 24)) {
        if (c.cur == c.end) throw t01::DecodeAbandoned{};
        c.range <<= 8;
        c.code = (c.code << 8) | *c.cur++;
    }
}

std::uint32_t reference_bit(reference_coder& c, std::uint16_t& p, std::uint32_t rmask) {
    reference_normalize(c);
    const auto bound = static_cast<std::uint32_t>((std::uint64_t{c.range & rmask} * p) >> 16);
    if (c.code < bound) {
        c.range = bound;
        p = static_cast<std::uint16_t>(p + (((0x10000u - p) >> 5) & 0xFFE0));
        return 1;
    }
    c.code -= bound;
    c.range -= bound;
    p = static_cast<std::uint16_t>(p - ((p >> 5) & 0xFFE0));
    return 0;
}

// A direct bit: normalise, halve the range, a 1 below the half.
std::uint32_t reference_direct_bit(reference_coder& c) {
    reference_normalize(c);
    c.range >>= 1;
    if (c.code < c.range) return 1;
    c.code -= c.range;
    return 0;
}

// Runs of direct bits as long as a length carries (up to 254) against the
// definition: the same coder state, the low 32 bits of the value, and
// running out of source at the same bit.
TEST(RangeDecoder, DirectBitsOfEveryCountAgreeWithTheBitByBitDefinition) {
    std::mt19937 rng(254);
    for (unsigned n = 1; n <= 254; ++n) {
        std::vector<std::uint8_t> src(4 + rng() % 40);  // 254 bits need about 32 bytes behind the start
        for (auto& b : src) b = static_cast<std::uint8_t>(rng());
        reference_coder c{src.data() + 4, src.data() + src.size(), 0xFFFFFFFFu, 0};
        for (std::size_t i = 0; i < 4; ++i) c.code = (c.code << 8) | src[i];
        t01::RangeDecoder rc{c.cur, c.end, c.range, c.code};
        std::uint32_t want = 1, got = 0;
        bool want_out = false, got_out = false;
        try {
            for (unsigned i = 0; i < n; ++i) want = 2 * want + reference_direct_bit(c);
        } catch (const t01::DecodeAbandoned&) {
            want_out = true;
        }
        try {
            got = t01::rc_direct(rc, n, 1);
        } catch (const t01::DecodeAbandoned&) {
            got_out = true;
        }
        ASSERT_EQ(want_out, got_out) << n;
        if (want_out) continue;
        ASSERT_EQ(want, got) << n;
        ASSERT_EQ(c.range, rc.range) << n;
        ASSERT_EQ(c.code, rc.code) << n;
        ASSERT_EQ(c.cur, rc.cur) << n;
    }
}

// One tree through the decoder's usual-record forms (out of line, like the
// decode loop, so that the tree loop has its registers): forward, reversed,
// or from a node other than 1 (as after the matching bits of a literal).
enum class tree_form { forward, reverse, from_node };

template <bool fixed>
__attribute__((noinline)) std::uint32_t fast_tree(t01::RangeDecoder& rc, t01::ProbCell* base, unsigned n,
                                                  tree_form form, std::uint32_t node) {
    switch (form) {
    case tree_form::forward: return t01::rc_usual_tree<fixed>(rc, base, n);
    case tree_form::reverse: return t01::rc_usual_tree_reverse<fixed>(rc, base, n);
    case tree_form::from_node: break;
    }
    // The loop keeps cur in the caller's frame: locals, as rc_usual_tree has.
    std::uint32_t range = rc.range, code = rc.code;
    const std::uint8_t* cur = rc.cur;
    t01::rc_normalize(range, code, cur, rc.end);
    const std::uint32_t v = t01::rc_usual_tree_run<fixed>(range, code, cur, base, node, 1u << n);
    rc.range = range;
    rc.code = code;
    rc.cur = cur;
    return v;
}

// The trees of usual records (the branch-free loop, and the checked loop
// within a few bytes of the source end) against the definition: the same
// value, coder state and cells, and running out of source at the same bit.
TEST(RangeDecoder, UsualTreesAgreeWithTheBitByBitDefinition) {
    std::mt19937 rng(2026);
    for (int round = 0; round < 3000; ++round) {
        const bool fixed = round % 2 == 0;
        const auto form = static_cast<tree_form>(rng() % 3);
        const unsigned n = 1 + rng() % (form == tree_form::reverse ? 6 : 8);  // reversed trees have at most 6
        // from_node starts below the last level: 2^k plus k bits, k < n.
        const unsigned k = rng() % n;
        const std::uint32_t node = form == tree_form::from_node ? (1u << k) | (rng() & ((1u << k) - 1)) : 1;
        // Often fewer bytes than the tree may need; the loop from another
        // node is only ever entered with a byte for each bit.
        std::vector<std::uint8_t> src(4 + (form == tree_form::from_node ? 9 : 0) + rng() % 12);
        for (auto& b : src) b = static_cast<std::uint8_t>(rng());
        std::vector<std::uint16_t> ref(512);
        for (auto& p : ref) p = static_cast<std::uint16_t>(32 * (31 + rng() % (2017 - 31 + 1)));  // usual cells
        std::vector<t01::ProbCell> cells(ref.size());
        for (std::size_t i = 0; i < ref.size(); ++i) cells[i] = static_cast<t01::ProbCell>(fixed ? ref[i] >> 5 : ref[i]);
        const std::uint32_t range = 0x10000u + (rng() % 0xFFFF0000u);  // as a usual bit leaves it, or more

        reference_coder c{src.data() + 4, src.data() + src.size(), range, 0};
        for (std::size_t i = 0; i < 4; ++i) c.code = (c.code << 8) | src[i];
        c.code %= range;
        t01::RangeDecoder rc{c.cur, c.end, c.range, c.code};

        std::uint32_t want = 0, got = 0;
        bool want_out = false, got_out = false;
        try {
            std::uint32_t v = node;
            for (unsigned i = form == tree_form::from_node ? k : 0; i < n; ++i)
                v = 2 * v + reference_bit(c, ref[v], fixed ? 0xFFFFF800u : 0xFFFFFFFFu);
            want = form == tree_form::reverse ? t01::bit_reverse(v, n) : v;
        } catch (const t01::DecodeAbandoned&) {
            want_out = true;
        }
        try {
            got = fixed ? fast_tree<true>(rc, cells.data(), n, form, node)
                        : fast_tree<false>(rc, cells.data(), n, form, node);
        } catch (const t01::DecodeAbandoned&) {
            got_out = true;
        }
        const std::string what = "round " + std::to_string(round) + (fixed ? " fixed" : " adaptive") + " n " +
                                 std::to_string(n) + " form " + std::to_string(int(form));
        ASSERT_EQ(want_out, got_out) << what;
        if (want_out) continue;
        ASSERT_EQ(want, got) << what;
        ASSERT_EQ(c.range, rc.range) << what;
        ASSERT_EQ(c.code, rc.code) << what;
        ASSERT_EQ(c.cur, rc.cur) << what;
        for (std::size_t i = 0; i < ref.size(); ++i)
            ASSERT_EQ(ref[i], fixed ? cells[i] << 5 : cells[i]) << what << " cell " << i;
    }
}

// A decision on a usual record against the definition, both arithmetics.
TEST(RangeDecoder, UsualDecisionsAgreeWithTheBitByBitDefinition) {
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        const bool fixed = round % 2 == 0;
        std::uint8_t src[8];
        for (auto& b : src) b = static_cast<std::uint8_t>(rng());
        std::uint16_t ref = static_cast<std::uint16_t>(32 * (31 + rng() % (2017 - 31 + 1)));
        t01::ProbCell cell = static_cast<t01::ProbCell>(fixed ? ref >> 5 : ref);
        const std::uint32_t range = 0x10000u + (rng() % 0xFFFF0000u);
        reference_coder c{src + 4, src + 8, range, 0};
        for (std::size_t i = 0; i < 4; ++i) c.code = (c.code << 8) | src[i];
        c.code %= range;
        t01::RangeDecoder rc{c.cur, c.end, c.range, c.code};
        const std::uint32_t want = reference_bit(c, ref, fixed ? 0xFFFFF800u : 0xFFFFFFFFu);
        const std::uint32_t got =
            fixed ? t01::rc_usual_bit<true>(rc, &cell) : t01::rc_usual_bit<false>(rc, &cell);
        ASSERT_EQ(want, got) << round;
        ASSERT_EQ(c.range, rc.range) << round;
        ASSERT_EQ(c.code, rc.code) << round;
        ASSERT_EQ(ref, fixed ? cell << 5 : cell) << round;
    }
}

}  // namespace
