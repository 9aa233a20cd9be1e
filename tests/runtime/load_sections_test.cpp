// load_sections in-process: both header forms, where code and data land,
// relocations, the switches, and every refusal.
#include "runtime/loader/load_sections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "runtime/loader/work_areas.h"
#include "tests/runtime/runtime_test_util.h"

namespace {

using namespace t01test;
using Bytes = std::vector<std::uint8_t>;

struct Loaded {
    Bytes code;
    Bytes guest;
    t01::LaunchRecord record{};
    bool newline_at_exit = true;  // the services' flag, which the loader sets
    std::uint32_t entry = 0;
    Outcome outcome;

    const std::uint8_t* data() const { return guest.data() + t01::guest_data; }
    std::uint32_t code_address() const { return address32(code.data()); }
    std::uint32_t data_address() const { return address32(data()); }
};

// Loads the first `image_bytes` of `body` (the image behind the magic), in
// an allocation of exactly that size (so that the sanitizers see any read
// behind it), with its end as the stream's limit.
Loaded load(const Bytes& body, std::size_t image_bytes, std::size_t code_size = 4096,
            std::size_t data_room = 4096) {
    Loaded l;
    l.code.assign(code_size, 0xee);
    l.guest.assign(t01::guest_data + data_room, 0xaa);
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[image_bytes]);
    std::memcpy(buf.get(), body.data(), image_bytes);
    t01::NibbleStream s;
    t01::nibble_start(s, buf.get(), buf.get() + image_bytes);
    t01::LoadTarget target{l.code.data(), static_cast<std::uint32_t>(code_size), l.guest.data(),
                           static_cast<std::uint32_t>(l.guest.size())};
    l.outcome = capture([&] {
        l.entry = t01::load_sections(s, buf.get() + image_bytes, target, l.record, l.newline_at_exit);
    });
    return l;
}

Bytes simple(const ApiStreamWriter& header, std::initializer_list<std::uint8_t> code) {
    ApiStreamWriter w = header;
    w.raw(code);
    return w.done();
}

std::size_t size_without_pad(const Bytes& b) { return b.size() - 16; }

ApiStreamWriter& content(ApiStreamWriter& w, const Bytes& bytes) {
    w.num(20).num(static_cast<std::uint32_t>(2 * bytes.size()));
    for (std::uint8_t b : bytes) w.nib(b >> 4).nib(b & 15);
    return w;
}

Bytes prefix(const Loaded& l, std::size_t n) {
    return Bytes(l.code.begin(), l.code.begin() + static_cast<std::ptrdiff_t>(n));
}

// E8 09 00 00 00 is a call to offset 9 of its block; converted, the
// displacement counts from the byte behind the operand.
const std::initializer_list<std::uint8_t> call9 = {0xe8, 9, 0, 0, 0, 0x90, 0x90, 0x90, 0x90, 0x90};

TEST(SimpleForm, CodeIsConvertedAndEndsInRet) {
    Bytes body = simple(ApiStreamWriter().nibs("0 0"), call9);
    Loaded l = load(body, size_without_pad(body));
    EXPECT_EQ(l.outcome.status, -1) << l.outcome.out;
    EXPECT_EQ(prefix(l, 11), (Bytes{0xe8, 4, 0, 0, 0, 0x90, 0x90, 0x90, 0x90, 0x90, 0xc3}));
    EXPECT_EQ(l.entry, 0u);
    EXPECT_TRUE(l.newline_at_exit);
    EXPECT_EQ(l.guest[0], 0);
    EXPECT_EQ(l.guest[31], 0);
    EXPECT_EQ(l.guest[32], 0xaa);
}

TEST(SimpleForm, FlagBits) {
    {   // bit 2: no conversion
        Bytes body = simple(ApiStreamWriter().nibs("0 4"), call9);
        Loaded l = load(body, size_without_pad(body));
        EXPECT_EQ(prefix(l, 11), (Bytes{0xe8, 9, 0, 0, 0, 0x90, 0x90, 0x90, 0x90, 0x90, 0xc3}));
    }
    {   // bit 1: no newline at exit
        Bytes body = simple(ApiStreamWriter().nibs("0 2"), call9);
        EXPECT_FALSE(load(body, size_without_pad(body)).newline_at_exit);
    }
    {   // bits 0 and 3 (flags 9 in two nibbles), EAX 5: the prefix is converted too
        Bytes body = simple(ApiStreamWriter().nibs("0 8 9 5"), call9);
        Loaded l = load(body, size_without_pad(body));
        EXPECT_EQ(l.record.eax, 5u);
        EXPECT_EQ(prefix(l, 13), (Bytes{0xff, 0x16, 0xe8, 2, 0, 0, 0, 0x90, 0x90, 0x90, 0x90, 0x90, 0xc3}));
    }
    {   // bits 3-4 = 2: EAX then ECX
        Bytes body = simple(ApiStreamWriter().nibs("0 9 4 5 8 7"), {0x90});
        Loaded l = load(body, size_without_pad(body));
        EXPECT_EQ(l.record.eax, 5u);
        EXPECT_EQ(l.record.ecx, 7u);
        EXPECT_EQ(prefix(l, 2), (Bytes{0x90, 0xc3}));
    }
}

TEST(SimpleForm, LeftOverHeaderNibbleIsDropped) {
    Bytes body = {0x08, 0x4f, 0x90, 0x91};  // 0, flags 8 4, then a nibble f
    body.resize(body.size() + 16);
    Loaded l = load(body, 4);
    EXPECT_EQ(prefix(l, 3), (Bytes{0x90, 0x91, 0xc3}));
}

struct RefusalCase {
    const char* what;
    Bytes body;
    std::size_t image_bytes;
    std::size_t code_size;
    std::size_t data_room;
    const char* out;
};

ApiStreamWriter directive_image(std::uint32_t directives) { return ApiStreamWriter().num(directives); }

std::vector<RefusalCase> refusal_cases() {
    std::vector<RefusalCase> cases;
    auto add = [&](const char* what, const ApiStreamWriter& w, const char* out, std::size_t code = 4096,
                   std::size_t data = 4096) {
        Bytes b = w.done();
        cases.push_back({what, b, size_without_pad(b), code, data, out});
    };
    add("register count 3", ApiStreamWriter().nibs("0 9 8"), "reg32-init: internal error\n");
    add("simple form without code", ApiStreamWriter().nibs("0 4"), "load_sections: no code\n");
    {
        Bytes b = simple(ApiStreamWriter().nibs("0 4"), {1, 2, 3, 4, 5, 6, 7});
        cases.push_back({"simple code too large", b, size_without_pad(b), 7, 4096,
                         "load_sections: code does not fit\n"});
    }
    add("directive tag 7", directive_image(1).num(7), "error-3\n");
    add("entry tag 3", directive_image(1).num(13).num(1).num(3), "error-2\n");
    add("relocation kind 2", directive_image(1).num(13).num(1).num(25).num(1).num(2), "error\n");
    {
        ApiStreamWriter w = directive_image(1).num(13).num(2).num(1).num(2);
        w.num(25).num(2).num(0).num(0);
        add("relocation in section 2", w, "error-1\n");
    }
    {
        ApiStreamWriter w = directive_image(1).num(13).num(1);
        content(w, Bytes(8, 0x90));
        add("code block too large", w, "load_sections: code does not fit\n", 8);
    }
    {
        ApiStreamWriter w = directive_image(2).num(13).num(1);
        content(w, {0x90});
        w.num(13).num(1);
        content(w, Bytes(100, 1));
        add("data block too large", w, "load_sections: data does not fit\n", 4096, 131);
    }
    {
        ApiStreamWriter w = directive_image(1).num(13).num(2);
        content(w, Bytes(6, 0x90));
        w.num(25).num(2).num(0).num(4);  // word at 4..7, behind the 7 bytes loaded
        add("relocation outside the code", w, "load_sections: relocation outside the code\n");
    }
    {
        ApiStreamWriter w = directive_image(2).num(13).num(1);
        content(w, {0x90});
        w.num(13).num(2);
        content(w, Bytes(8, 0));
        w.num(25).num(2).num(0).num(10);  // word 10: the data with its 32 zeros is 40 bytes
        add("relocation outside the data", w, "load_sections: relocation outside the data\n");
    }
    add("only data", [] {
        ApiStreamWriter w = directive_image(1).num(13).num(2).num(1).num(1);
        content(w, {1, 2, 3});
        return w;
    }(), "load_sections: no code\n");
    {
        ApiStreamWriter w = directive_image(1).num(13).num(2);
        content(w, {0x90});
        w.num(4).num(2);
        add("entry outside the code", w, "load_sections: entry outside the code\n");
    }
    add("negative directive count", ApiStreamWriter().nibs("7 0"), "load_sections: no code\n");
    add("count runs past the image", directive_image(0xffffff), "load_sections: image too short\n");
    {
        ApiStreamWriter w = directive_image(1).num(13).num(1).num(20).num(0x100000);
        add("content past the image", w, "load_sections: image too short\n");
    }
    // Numbers that the image's end cuts: the zeros read behind it would make
    // them malformed, but the cut is what is reported.
    add("simple-form flags cut", ApiStreamWriter().nibs("0 8"), "load_sections: image too short\n");
    add("a code byte cut", ApiStreamWriter().nibs("2 0 7 b"), "load_sections: image too short\n");
    add("a length behind the escape cut", ApiStreamWriter().nibs("2 0 7 f"), "load_sections: image too short\n");
    add("a counted run's count cut", ApiStreamWriter().nibs("2 0 7 b a d"), "load_sections: image too short\n");
    add("a shift form's inner number cut", ApiStreamWriter().nibs("3 0 0 7 b 8 7 b"),
        "load_sections: image too short\n");
    add("skipped values cut", ApiStreamWriter().nibs("1 8c 2 1 5"), "load_sections: image too short\n");
    for (std::uint32_t run : {5u, 40u}) {  // the last directive: a run of nibbles, 3 of them there
        ApiStreamWriter w = directive_image(2).num(13).num(1);
        content(w, {0x90});
        w.num(12).num(1).num(16).num(run).nibs("1 2 3");
        add("a skipped run cut", w, "load_sections: image too short\n");
    }
    return cases;
}

TEST(Loader, Refusals) {
    for (const RefusalCase& c : refusal_cases()) {
        Loaded l = load(c.body, c.image_bytes, c.code_size, c.data_room);
        EXPECT_EQ(l.outcome.status, 1) << c.what;
        EXPECT_EQ(l.outcome.out, c.out) << c.what;
    }
}

// Code in two blocks, data in one, relocations of both kinds, an entry.
Bytes blocks_image() {
    ApiStreamWriter w = directive_image(3);
    w.num(13).num(5);
    content(w, {0x90, 0x90});
    content(w, {0xb8, 0x10, 0, 0, 0, 0xe8, 0, 0, 0, 0});  // mov eax, data+0x10; a call
    w.num(25).num(2).num(1).num(4);  // data base into the word at code offset 4
    w.num(4).num(3);
    w.num(0);
    w.num(13).num(3);
    content(w, {0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x05});
    w.num(4).num(1);                          // entry outside code sections: ignored
    w.num(25).num(3).num(0).num(0).num(0);    // code base into data words 0 and 1
    w.num(0);
    return w.done();
}

TEST(DirectiveForm, BlocksRelocationsAndEntry) {
    Bytes body = blocks_image();
    Loaded l = load(body, size_without_pad(body));
    ASSERT_EQ(l.outcome.status, -1) << l.outcome.out;

    std::uint32_t word;
    EXPECT_EQ(prefix(l, 3), (Bytes{0x90, 0x90, 0xc3}));
    EXPECT_EQ(l.code[3], 0xb8);
    std::memcpy(&word, &l.code[4], 4);
    EXPECT_EQ(word, l.data_address() + 0x10);
    EXPECT_EQ(l.code[13], 0xc3);
    EXPECT_EQ(l.code[14], 0xee);
    EXPECT_EQ(l.entry, 3u);

    std::memcpy(&word, l.data(), 4);
    EXPECT_EQ(word, l.code_address() + 1);
    std::memcpy(&word, l.data() + 4, 4);
    EXPECT_EQ(word, l.code_address() + 2);
    EXPECT_EQ(l.data()[8], 5);
    for (int i = 9; i < 9 + 32; ++i) EXPECT_EQ(l.data()[i], 0) << i;
    EXPECT_EQ(l.data()[41], 0xaa);
    EXPECT_TRUE(l.newline_at_exit);
}

Bytes switches_image() {
    ApiStreamWriter w = directive_image(6);
    w.num(3).num(6);                       // newline off, no conversion
    w.num(12).num(2).num(1).num(7).num(17).num(3).nibs("abc");  // two values skipped
    w.num(9).num(100);
    w.num(13).num(2).num(1).num(1);        // first section block, but data
    content(w, {0x33});
    w.num(13).num(4);                      // the next is section 2: content consumed
    w.num(20).num(5).nibs("12345");        // odd count: the fifth nibble is dropped
    w.num(1).num(0);                       // now code
    content(w, {0xe8, 0, 0, 0, 1, 0x90});  // not converted
    w.num(2).num(9);
    w.num(0);
    return w.done();
}

TEST(DirectiveForm, SwitchesSkipsAndSectionOverride) {
    Bytes body = switches_image();
    Loaded l = load(body, size_without_pad(body));
    ASSERT_EQ(l.outcome.status, -1) << l.outcome.out;
    EXPECT_FALSE(l.newline_at_exit);
    EXPECT_EQ(l.data()[0], 0x33);
    EXPECT_EQ(prefix(l, 7), (Bytes{0xe8, 0, 0, 0, 1, 0x90, 0xc3}));
}

// Every cut of the images above ends inside a header item, a block or a
// relocation list: none loads, and none reads behind its end.
TEST(DirectiveForm, EveryCutIsTooShort) {
    for (const Bytes& body : {blocks_image(), switches_image()}) {
        for (std::size_t n = 0; n < size_without_pad(body); ++n) {
            Loaded l = load(body, n);
            EXPECT_EQ(l.outcome.status, 1) << n;
            EXPECT_EQ(l.outcome.out, "load_sections: image too short\n") << n;
        }
    }
}

}  // namespace

// The image ends with its last header item in the low nibble of its last
// byte, and the stream's limit is that end: the half-read byte still holds
// the item, so the image loads; the guard counts nibbles, not whole bytes.
// t01pack writes such images, and the object_reader fuzz target loads them
// in buffers of their exact size.
TEST(Loader, LastItemInTheLastLowNibble) {
    ApiStreamWriter w;
    w.nibs("1 8d 2 94 2 90 0");  // 1 directive: 13, 2 entries: content 2 nibbles (90), nothing
    Bytes body = w.done();
    body.resize(size_without_pad(body));
    ASSERT_EQ(body.size(), 5u);
    Loaded l = load(body, body.size());
    EXPECT_EQ(l.outcome.status, -1) << l.outcome.out;
    EXPECT_EQ(prefix(l, 2), (Bytes{0x90, 0xc3}));

    // A content block that claims one nibble more than the image has left
    // (4 nibbles, of which 3 remain) runs past the limit.
    body[3] = 0x49;
    Loaded cut = load(body, body.size());
    EXPECT_EQ(cut.outcome.out, "load_sections: image too short\n");
}

// Relocation distances are a 32-bit sum: one that reads as negative goes
// back to a word that overlaps the previous one (code) or to the same word
// again (data), as t01pack writes them. Each patch adds its base once.
// (Found by the object_reader fuzz target: the loader summed in 64 bits and
// refused such images as relocations outside the code.)
TEST(DirectiveForm, NegativeRelocationDistances) {
    ApiStreamWriter w = directive_image(2);
    w.num(13).num(2);
    content(w, Bytes(8, 0));
    w.num(25).num(3).num(0).num(0).num(0xfffffffe);  // words at 0..3 and 2..5
    w.num(13).num(2);
    content(w, Bytes(8, 0));
    w.num(25).num(3).num(1).num(1).num(0xffffffff);  // data word 1, twice
    Bytes body = w.done();
    Loaded l = load(body, size_without_pad(body));
    ASSERT_EQ(l.outcome.status, -1) << l.outcome.out;

    const std::uint32_t base = l.code_address();
    std::uint32_t first, second;
    std::memcpy(&first, &l.code[0], 4);
    std::memcpy(&second, &l.code[2], 4);
    // The second patch adds to the word the first one left in bytes 2..3.
    EXPECT_EQ(first & 0xffff, base & 0xffff);
    EXPECT_EQ(second, (base >> 16) + base);
    std::uint32_t data_word;
    std::memcpy(&data_word, l.data() + 4, 4);
    EXPECT_EQ(data_word, 2 * l.data_address());
}
