// t01pack as a user runs it: objects assembled by the build go in, images
// come out and are read back with the shared nibble reader; refused
// inputs end with a message and leave no image behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/packer/image_reader.h"
#include "tests/support/mounts.h"
#include "tests/support/process.h"
#include "tests/support/sample_data.h"
#include "tests/support/syscall_stops.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using relocs = std::vector<std::pair<std::uint32_t, int>>;

std::string object(const std::string& name) { return std::string(OBJECTS) + "/" + name; }

// Runs the t01pack binary as a child process, so tests see its exit status and both output streams
// as a user would. The arguments are taken by value because the program's path is put in front of
// them.
t01test::process_result pack(std::vector<std::string> args) {
    args.insert(args.begin(), T01PACK);
    return t01test::run_process(args);
}

// Packs `input` with `options` into a scratch image and reads it back.
struct packed {
    // Held here so that the directory lives as long as the result: several tests run or dump
    // out.t01 again after pack_into has returned.
    t01test::scratch_dir dir;
    t01test::process_result run;
    bytes image;
    packtest::loaded_image loaded;
};

// Fills p instead of returning it, because ASSERT_EQ can be used only in a function that returns
// void. A failed assertion ends this function, not the test that called it.
void pack_into(packed& p, const std::string& input, std::vector<std::string> options) {
    std::string out = p.dir.file("out.t01");
    options.push_back(input);
    options.push_back("-o");
    options.push_back(out);
    p.run = pack(options);
    ASSERT_EQ(p.run.exit_code, 0) << p.run.err;
    // Standard error must be empty even on success, so a note or warning also fails the test.
    EXPECT_EQ(p.run.err, "");
    p.image = packtest::read_bytes(out);
    p.loaded = packtest::load_image(p.image);
}

// Overwrites four bytes at `at` with v, low byte first as x86 stores it: 0x17 becomes 17 00 00 00.
// The vector must already reach to at + 4, as nothing is appended.
void put32(bytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An image lists the relocated words grouped by base kind. Ordering by offset, then kind, lets a
// test write them in the order of the code.
relocs sorted(relocs r) {
    std::sort(r.begin(), r.end());
    return r;
}

// Takes off the RET that load_image puts behind the last code block. The code must not be empty,
// and with several blocks the earlier RETs would stay in.
bytes without_ret(const bytes& code) { return bytes(code.begin(), code.end() - 1); }

struct refusal {
    std::vector<std::string> args;  // before "-o out.t01"
    // The refusals below expect 1 when an input cannot be packed and 2 when the command line
    // itself is wrong.
    int status;
    // A part of standard error, not the whole of it, so one run's output can be checked for
    // several messages by listing the same arguments again.
    const char* message;
};
// Declared ahead because tests above its definition use it too.
void expect_refused(const refusal& r);

// The code of layout.s as it must run: the assembled sections at their
// places (NOPs between them), PC-relative fields resolved, absolute words
// holding the offsets the loader adds its bases to.
bytes layout_code() {
    bytes text = packtest::read_bytes(object("layout.text.bin"));
    bytes more = packtest::read_bytes(object("layout.more.bin"));
    bytes code = text;
    // Fills the gap between the two sections with NOPs, so that the second starts at 0x20. Its
    // five bytes bring the code to 0x25, or 37, bytes.
    code.resize(0x20, 0x90);
    code.insert(code.end(), more.begin(), more.end());
    // The displacement counts from the byte behind the operand: the operand fills 0x05 to 0x08, so
    // the call to 0x20 holds 0x20 - 0x09 = 0x17.
    put32(code, 0x05, 0x20 - 0x09);         // call far_func
    put32(code, 0x0a, 4);                   // $data_word
    put32(code, 0x0f, 4);                   // $_start
    put32(code, 0x14, 16);                  // $bss_word
    put32(code, 0x19, 20);                  // $common_word
    // The jump goes backwards, so the unsigned subtraction wraps on purpose: 4 - 0x25 is -33,
    // stored as 0xFFFFFFDF.
    put32(code, 0x21, 4u - 0x25u);          // jmp _start
    return code;
}

TEST(T01Pack, LaysOutCodeDataAndRelocationsAsTheObjectSays) {
    packed p;
    pack_into(p, object("layout.o"), {});
    const auto& l = p.loaded;
    EXPECT_FALSE(l.simple);
    EXPECT_EQ(l.code_blocks, 1);
    EXPECT_EQ(l.data_blocks, 1);
    EXPECT_EQ(l.entry, 4u);
    EXPECT_TRUE(l.convert);
    EXPECT_TRUE(l.newline_at_exit);
    EXPECT_EQ(without_ret(l.code), layout_code());
    EXPECT_EQ(l.code.back(), 0xC3);
    // The second number is the base kind, 0 for the code area and 1 for the data region. Just the
    // word at 0x0f, which holds the address of _start, is against the code; the call and the jump
    // need no entry since they are relative.
    EXPECT_EQ(sorted(l.code_relocs), (relocs{{0x0a, 1}, {0x0f, 0}, {0x14, 1}, {0x19, 1}}));

    // .data, .rodata, then .bss and the common symbol as zeros.
    bytes data = {0x11, 0x11, 0x11, 0x11, 0x20, 0, 0, 0, 4, 0, 0, 0, 'R', 'O'};
    // The common word at 20 ends at 24. The image stores 14 bytes of data, and the 32 zeros behind
    // the block carry the area to 46, so .bss and the common symbol need no bytes of their own.
    // That is why the size is a lower bound here.
    ASSERT_GE(l.data.size(), 24u);
    EXPECT_EQ(bytes(l.data.begin(), l.data.begin() + 14), data);
    EXPECT_TRUE(std::all_of(l.data.begin() + 14, l.data.end(), [](std::uint8_t b) { return b == 0; }));
    // The word at 4 holds 0x20, the code offset of far_func, and the word at 8 holds 4, the data
    // offset of data_word. Hence the different base kinds.
    EXPECT_EQ(sorted(l.data_relocs), (relocs{{4, 0}, {8, 1}}));

    // Stored in absolute form: the call holds its target's offset.
    EXPECT_EQ(l.stored_code[5], 0x20);
    // The loader's conversion turns the stored 0x20 back into 0x17. Equal bytes would mean that
    // the packer had skipped the conversion.
    EXPECT_NE(l.stored_code, without_ret(l.code));
}

TEST(T01Pack, PacksWhatGccCompiles) {
    packed p;
    pack_into(p, object("cprog.o"), {});
    EXPECT_EQ(p.loaded.code_blocks, 1);
    EXPECT_EQ(p.loaded.data_blocks, 1);
    EXPECT_GT(p.loaded.entry, 0u);  // _start follows the other functions
    EXPECT_FALSE(p.loaded.code_relocs.empty());
    // `where` points at the message: a data word relocated against data.
    EXPECT_EQ(p.loaded.data_relocs.size(), 1u);
    std::string data(p.loaded.data.begin(), p.loaded.data.end());
    EXPECT_NE(data.find("hello from C\n"), std::string::npos);

    // Position-independent: its .rodata could go beside the table, its
    // variables cannot.
    expect_refused({{object("cprog_pie.o")}, 1, "R_386_GOTOFF reference to 'counter' in .bss cannot be expressed"});
    expect_refused({{object("cprog_pie.o")}, 1, "(gcc -m32 -fno-pie)"});
}

// --map writes OUTPUT.map beside the image: sections and symbols where the
// runtime will hold them, by offset, code first (the map of a guest with
// .text.startup is checked with the runtime's tests).
TEST(T01Pack, MapBesideTheImage) {
    struct {
        std::vector<std::string> options;
        const char* input;
        // The whole text of the map, compared exactly. In cprog.o `where` takes 4 bytes and
        // `table` 16, which puts .rodata at 0x14; the message is 14 bytes with its NUL and ends at
        // 0x22, and .bss is aligned up to 0x24. In simple.o `back` lies at 0x14 of the section, so
        // the two prefix bytes move it to 0x16. Empty sections are listed as well.
        const char* map;
    } cases[] = {
        // Initialised data, then the zeros.
        {{"--map"}, "cprog.o",
         "# area offset section [symbol]\n"
         "code 0x0 .text\ncode 0x0 .text get_message\ncode 0x10 .text _start\n"
         "data 0x0 .data\ndata 0x0 .data where\ndata 0x4 .data table\n"
         "data 0x14 .rodata\ndata 0x14 .rodata message\ndata 0x24 .bss\ndata 0x24 .bss counter\n"},
        // Behind the simple form's call prefix, the code starts 2 bytes in.
        {{"--map", "--prefix"}, "simple.o",
         "# area offset section [symbol]\n"
         "code 0x2 .text\ncode 0x2 .text _start\ncode 0x16 .text back\ndata 0x0 .data\ndata 0x0 .bss\n"},
    };
    for (const auto& c : cases) {
        packed p;
        pack_into(p, object(c.input), c.options);
        EXPECT_EQ(t01test::read_file(p.dir.file("out.t01.map")), c.map) << c.input;
    }
    // Raw code brings no sections or symbols to list, so the pair of options is refused as a usage
    // error with status 2.
    expect_refused({{"--map", "--raw", object("simple.o")}, 2, "--map needs an object to link"});
}

// What t01pack writes runs: relocations, conversion and entry as the
// runtime applies them.
TEST(T01Pack, PackedProgramsRunUnderT01run) {
    // runs.o is packed with and without jump conversion and must behave the same, since conversion
    // changes how the code is stored and not what runs. The two prefixed.o cases differ in EAX
    // alone: the program prints its second line for 5 and not for 4, which shows that the register
    // value arrives.
    const struct {
        const char* object;
        std::vector<std::string> options;
        const char* out;
        // The application's own exit status, which t01run is expected to pass on.
        int status;
    } cases[] = {
        {"runs.o", {},
         "hello from data\nin another section\ncalled through a data word\na pointer in data\n"
         "bss counted\n",
         42},
        {"runs.o", {"--no-convert"},
         "hello from data\nin another section\ncalled through a data word\na pointer in data\n"
         "bss counted\n",
         42},
        {"prefixed.o", {"--prefix", "--eax", "5"}, "started by the prefix\nEAX was 5\n", 0},
        {"prefixed.o", {"--prefix", "--eax", "4"}, "started by the prefix\n", 0},
    };
    for (const auto& c : cases) {
        packed p;
        pack_into(p, object(c.object), c.options);
        auto run = t01test::run_process({T01RUN, p.dir.file("out.t01")});
        EXPECT_EQ(run.exit_code, c.status) << c.object << run.out;
        EXPECT_EQ(run.out, c.out) << c.object;
    }
}

// Several objects and an archive, in any order, make one program; each
// refusal names the object and the symbol.
TEST(T01Pack, LinksObjectsAndTheArchiveMembersTheyNeed) {
    const std::string out =
        "greet from another object\nstrong text\nno maybe\nchained from a member\n"
        "finish from an archive member\n";
    // The archive comes last in one order and first in the other. The same output from both means
    // that a member is found even when the object that needs it is named after the archive.
    const std::vector<std::vector<std::string>> orders = {
        {object("link_main.o"), object("link_other.o"), object("liblink.a")},
        {object("liblink.a"), object("link_other.o"), object("link_main.o")},
    };
    for (const auto& inputs : orders) {
        t01test::scratch_dir dir;
        std::vector<std::string> args = inputs;
        args.insert(args.end(), {"-o", dir.file("linked.t01")});
        auto run = pack(args);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        auto app = t01test::run_process({T01RUN, dir.file("linked.t01")});
        EXPECT_EQ(app.out, out) << inputs.front();
        EXPECT_EQ(app.exit_code, 3) << inputs.front();  // shared_count, one word of the common
    }
    // The map names each section's object: of a global name only the
    // definition that counts, a common once.
    t01test::scratch_dir dir;
    // Linked once more with --map, into a directory of its own, because the directories of the
    // loop are gone by now.
    ASSERT_EQ(pack({"--map", object("link_main.o"), object("link_other.o"), object("liblink.a"), "-o",
                    dir.file("linked.t01")})
                  .exit_code,
              0);
    const std::string map = t01test::read_file(dir.file("linked.t01.map"));
    const std::string dir_of = std::string(OBJECTS) + "/";
    // Each line is searched for by itself, so their order in the map is not tested. A member of an
    // archive is named as archive(member).
    for (const std::string& line :
         {"code 0x0 " + dir_of + "link_main.o:.text _start\n", "code 0x3e " + dir_of + "link_other.o:.text greet\n",
          "code 0x66 " + dir_of + "liblink.a(member_FINISH.o):.text finish\n",
          "data 0xb " + dir_of + "link_other.o:.data label_text\n",
          "data 0x18 " + dir_of + "link_main.o:COMMON shared_count\n"})
        EXPECT_NE(map.find(line), std::string::npos) << line << map;
    EXPECT_EQ(map.find("link_main.o:.data label_text"), std::string::npos) << map;  // the weak one
    EXPECT_EQ(map.find("link_other.o:COMMON"), std::string::npos) << map;

    // Each case breaks the working link in one way. Without link_other.o nothing defines greet,
    // and naming it twice defines greet twice. member_UNUSED.o fails when given as an object
    // although the archive holding it links well, since a member nobody needs is left out together
    // with its undefined symbol. An archive alone has no object to start from.
    const refusal cases[] = {
        {{object("link_main.o"), object("liblink.a")}, 1, "link_main.o: .text+0x1: undefined symbol 'greet'"},
        {{object("link_main.o"), object("link_other.o"), object("link_other.o")}, 1,
         "link_other.o: 'greet' is defined here and in"},
        {{object("link_main.o"), object("link_other.o"), object("member_UNUSED.o"), object("liblink.a")}, 1,
         "member_UNUSED.o: .text+0x1: undefined symbol 'nowhere'"},
        {{object("link_main.o"), object("link_other.o"), object("liblink_noindex.a")}, 1,
         "liblink_noindex.a: archive without a symbol index"},
        {{object("liblink.a")}, 1, "only archives given"},
    };
    for (const auto& c : cases) expect_refused(c);
}

// Position-independent code: the table in the code, the read-only data
// that @GOTOFF reaches beside it, each kind of reference at the address
// that got.s checks or prints; the map shows what went where.
TEST(T01Pack, GotRelativeReferencesArriveWhereTheyPoint) {
    const std::string out =
        "read at an R_386_GOTOFF address\n"
        "the same address as an absolute reference\n"
        "reached through an R_386_GOT32X entry\n"
        "reached through an R_386_GOT32X entry\n"
        "called through an R_386_GOT32 entry\n"
        "called through an R_386_GOT32X entry\n"
        "called through R_386_PLT32\n"
        "called at an R_386_GOTOFF address\n"
        "jumped through a table of R_386_GOTOFF words\n"
        "absolute and undefined weak entries\n";
    for (const char* option : {"--map", "--no-convert", "--compact"}) {
        t01test::scratch_dir dir;
        auto packing = pack({option, object("got.o"), "-o", dir.file("got.t01")});
        ASSERT_EQ(packing.exit_code, 0) << packing.err;
        auto run = t01test::run_process({T01RUN, dir.file("got.t01")});
        EXPECT_EQ(run.out, out) << option;
        EXPECT_EQ(run.exit_code, 7) << option;
        if (option != std::string("--map")) continue;
        // Five entries (data_text, say_got32, say_got32x, fixed, nowhere)
        // behind the code, then the .rodata they reach.
        const std::string map = t01test::read_file(dir.file("got.t01.map"));
        for (const char* line : {"code 0x1d8 .got _GLOBAL_OFFSET_TABLE_\n", "code 0x1ec .rodata\n",
                                 "data 0x0 .data\n", "data 0x27 .rodata.unreached\n"})
            EXPECT_NE(map.find(line), std::string::npos) << line << map;
    }
}

// Complex division compiles into calls of libgcc's __divdc3 and __divsc3,
// position-independent members that share a COMDAT thunk; what t01cc makes
// of it prints what the native program prints, at either level.
TEST(T01Pack, LibgccsPositionIndependentMembersLink) {
    for (const char* level : {"-O0", "-O2"}) {
        t01test::scratch_dir dir;
        auto cc = t01test::run_process({T01CC, level, std::string(DATA) + "/complex.c", "-o", "complex.t01"},
                                       {"", dir.path, 60.0});
        ASSERT_EQ(cc.exit_code, 0) << level << cc.err;
        EXPECT_EQ(cc.err, "") << level;
        auto native = t01test::run_process({object(std::string("complex_native_") + (level + 1))});
        ASSERT_EQ(native.exit_code, 0) << level;
        EXPECT_NE(native.out.find("a / b = 1.000000000 0.000000000i"), std::string::npos) << native.out;
        auto run = t01test::run_process({T01RUN, dir.file("complex.t01")});
        EXPECT_EQ(run.out, native.out) << level;
        EXPECT_EQ(run.exit_code, 0) << level;
    }
}

// Of the COMDAT groups of one signature the copy of the object linked
// first counts, whichever that is; the other's sections and symbols go.
TEST(T01Pack, OneCopyOfAComdatGroupCounts) {
    const struct {
        std::vector<std::string> inputs;
        const char* out;
    } cases[] = {
        {{object("comdat_first.o"), object("comdat_second.o")},
         "the first object's copy\nthe first object's copy\n"},
        {{object("comdat_second.o"), object("comdat_first.o")},
         "the second object's copy\nthe second object's copy\n"},
    };
    for (const auto& c : cases) {
        t01test::scratch_dir dir;
        std::vector<std::string> args = c.inputs;
        args.insert(args.end(), {"--map", "-o", dir.file("comdat.t01")});
        auto run = pack(args);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        auto app = t01test::run_process({T01RUN, dir.file("comdat.t01")});
        EXPECT_EQ(app.out, c.out);
        EXPECT_EQ(app.exit_code, 0);
        const std::string map = t01test::read_file(dir.file("comdat.t01.map"));
        const std::size_t first = map.find(" shared\n");
        EXPECT_NE(first, std::string::npos) << map;
        EXPECT_EQ(map.find(" shared\n", first + 1), std::string::npos) << map;
    }
}

// Every undefined symbol in one run, a line for each symbol and object
// that refers to it (at its first reference there), sorted by name.
TEST(T01Pack, ReportsEveryUndefinedSymbolAtOnce) {
    t01test::scratch_dir dir;
    auto run = pack({object("link_main.o"), object("undefined.o"), object("liblink.a"), "-o", dir.file("out.t01")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "t01pack: " + object("undefined.o") + ": .text+0x6: undefined symbol 'alpha'\n"
                       "t01pack: " + object("link_main.o") + ": .text+0x1: undefined symbol 'greet'\n"
                       "t01pack: " + object("undefined.o") + ": .text+0x10: undefined symbol 'greet'\n"
                       "t01pack: " + object("liblink.a") + "(member_UNUSED.o): .text+0x1: undefined symbol 'nowhere'\n"
                       "t01pack: " + object("undefined.o") + ": .text+0x1: undefined symbol 'zeta'\n");
    EXPECT_FALSE(t01test::file_exists(dir.file("out.t01")));
}

// The zeros at the end of the data go in as empty data blocks (32 zeros
// for three nibbles), before the relocations; a note suggests --compact
// only when they still cost more than a few KiB.
TEST(T01Pack, ZerosAtTheEndOfTheDataAreStoredAsEmptyBlocks) {
    t01test::scratch_dir dir;
    auto run = pack({object("zeros.o"), "-o", dir.file("zeros.t01")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");  // 100 KiB of zeros take about 4.8 KiB
    EXPECT_LT(packtest::read_bytes(dir.file("zeros.t01")).size(), 5500u);
    auto app = t01test::run_process({T01RUN, dir.file("zeros.t01")});
    EXPECT_EQ(app.out, "zeros ok\n");
    EXPECT_EQ(app.exit_code, 0);
    auto dump = pack({"--dump", dir.file("zeros.t01")});
    // 4 + 102400 zeros: 4 stored, 32 behind the block, 3199 empty blocks.
    EXPECT_NE(dump.out.find("  data block: 4 bytes at data offset 0x0, then 32 zero bytes\n"
                            "    000000  00 00 00 00\n"
                            "  data block: 0 bytes at data offset 0x24, then 32 zero bytes\n"
                            "  and 3198 more data blocks of 0 bytes, up to data offset 0x19004\n"
                            "  relocations (base 0, the code area): 1 word in the data\n"),
              std::string::npos)
        << dump.out;

    // 300 KiB of zeros cost some 14 KiB: a note, but not for a compact image.
    run = pack({object("zeros_large.o"), "-o", dir.file("large.t01")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "t01pack: " + dir.file("large.t01") +
                           ": 307204 zero bytes at the end of the data (.bss, common symbols) take 14403 bytes of "
                           "the image; --compact keeps them in a few bytes\n");
    run = pack({"--compact", object("zeros_large.o"), "-o", dir.file("large.t01")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_LT(packtest::read_bytes(dir.file("large.t01")).size(), 200u);
}

// The data may fill the runtime's data region, from the data's start to
// the end of the application's memory with the zero bytes behind the last
// block, and no more: what t01pack takes, t01run loads.
TEST(T01Pack, DataAsLongAsTheRuntimeHoldsAndNoLonger) {
    t01test::scratch_dir dir;
    auto run = pack({"--compact", object("data_limit.o"), "-o", dir.file("limit.t01")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto app = t01test::run_process({T01RUN, dir.file("limit.t01")});
    EXPECT_EQ(app.out, "");
    EXPECT_EQ(app.exit_code, 0);
    run = pack({"--compact", object("data_over.o"), "-o", dir.file("over.t01")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "t01pack: " + object("data_over.o") +
                           ": data of 3145697 bytes does not fit the runtime (at most 3145696)\n");
    EXPECT_FALSE(t01test::file_exists(dir.file("over.t01")));
}

// Flag 2 turns the newline at exit off and flag 4 the jump conversion, so both options together
// give 6. The code that runs is the same as without the options.
TEST(T01Pack, NoConvertAndNoNewlineGoInAFlagsDirective) {
    packed p;
    pack_into(p, object("layout.o"), {"--no-convert", "--no-newline"});
    EXPECT_EQ(p.loaded.flags, 6u);
    EXPECT_FALSE(p.loaded.convert);
    EXPECT_FALSE(p.loaded.newline_at_exit);
    EXPECT_EQ(without_ret(p.loaded.code), layout_code());
    // Without conversion the stored bytes already are the ones that run, unlike in the default
    // packing of the same object.
    EXPECT_EQ(p.loaded.stored_code, layout_code());
}

// Three ways to an entry: a symbol named by --entry, which wins over _start; no _start and no
// option, which gives offset 0; and a named symbol in an object without _start. The plain case,
// _start at 4, is covered by the layout test.
TEST(T01Pack, EntryComesFromASymbolOrTheStartOfTheCode) {
    {
        packed p;
        pack_into(p, object("layout.o"), {"--entry", "far_func"});
        EXPECT_EQ(p.loaded.entry, 0x20u);
    }
    {
        packed p;
        pack_into(p, object("nostart.o"), {});
        EXPECT_EQ(p.loaded.entry, 0u);
    }
    {
        packed p;
        pack_into(p, object("nostart.o"), {"--entry", "main"});
        EXPECT_EQ(p.loaded.entry, 2u);
    }
}

// The code of simple.s as it runs: `call back` resolved.
bytes simple_code() {
    bytes code = packtest::read_bytes(object("simple.text.bin"));
    // The call's operand fills bytes 15 to 18, so its displacement counts from 19. The target
    // `back` is at 20, which leaves 1.
    put32(code, 15, 20 - 19);
    return code;
}

TEST(T01Pack, SimpleFormHeaders) {
    const struct {
        std::vector<std::string> options;
        // Behind the magic, the nibble 0 is the directive count that selects the simple form, and
        // the flags follow. In 08 95 the nibbles are 0, then 8 9 for flags 9, then 5 for EAX. The
        // flags hold a register count, not a choice of registers, so --ecx alone still writes an
        // EAX of 0 in front.
        bytes header;  // the image up to the code
        bool prefix;
        std::uint32_t eax, ecx;
    } cases[] = {
        {{"--simple"}, {0x54, 0x01, 0x00}, false, 0, 0},
        {{"--simple", "--no-convert"}, {0x54, 0x01, 0x04}, false, 0, 0},
        {{"--simple", "--no-newline"}, {0x54, 0x01, 0x02}, false, 0, 0},
        // Flags 9 (prefix, EAX) and EAX 5.
        {{"--prefix", "--eax", "5"}, {0x54, 0x01, 0x08, 0x95}, true, 5, 0},
        // Flags 16 (EAX, ECX), 1, 2: five nibbles, the last low nibble unused.
        {{"--eax", "1", "--ecx", "2"}, {0x54, 0x01, 0x09, 0x01, 0x20}, false, 1, 2},
        {{"--ecx", "0x12345"}, {0x54, 0x01, 0x09, 0x00, 0xf9, 0x23, 0x45}, false, 0, 0x12345},
    };
    for (const auto& c : cases) {
        packed p;
        pack_into(p, object("simple.o"), c.options);
        std::string what = c.options[0] + (c.options.size() > 1 ? " " + c.options[1] : "");
        // Must come before the iterator below is formed: in a shorter image it would point past
        // the end.
        ASSERT_GE(p.image.size(), c.header.size()) << what;
        const auto header_end = p.image.begin() + static_cast<std::ptrdiff_t>(c.header.size());
        EXPECT_EQ(bytes(p.image.begin(), header_end), c.header) << what;
        EXPECT_EQ(p.loaded.header_end, c.header.size()) << what;
        EXPECT_EQ(p.loaded.eax, c.eax) << what;
        EXPECT_EQ(p.loaded.ecx, c.ecx) << what;
        bytes expected = simple_code();
        // The prefix goes in without any change to the displacements: a call and its target both
        // move by two bytes, so the distance between them stays.
        if (c.prefix) expected.insert(expected.begin(), {0xFF, 0x16});
        EXPECT_EQ(without_ret(p.loaded.code), expected) << what;
    }
}

// The call at 0 goes to 5 + 5 = 10, and the jump at 10 goes to 15 - 15 = 0. The last E8 has the
// operand 0x04030201, a target far outside the 20 bytes, so conversion has to leave it as it is in
// both directions.
TEST(T01Pack, RawCodeBecomesASimpleImage) {
    // A call forward, a jump back to the start, and an E8 that is data.
    const bytes raw = {0xE8, 0x05, 0, 0, 0, 0x90, 0x90, 0x90, 0x90, 0x90,
                       0xE9, 0xF1, 0xFF, 0xFF, 0xFF, 0xE8, 0x01, 0x02, 0x03, 0x04};
    // With the prefix the targets are stored as 12 and 2 instead of 10 and 0. The packer has to
    // count the two prefix bytes as the loader does, or the code would come back with wrong
    // displacements.
    for (bool prefix : {false, true}) {
        t01test::scratch_dir dir;
        t01test::write_file(dir.file("code.bin"),
                            std::string(raw.begin(), raw.end()));
        packed p;
        std::vector<std::string> options = {"--raw"};
        if (prefix) options.push_back("--prefix");
        pack_into(p, dir.file("code.bin"), options);
        EXPECT_TRUE(p.loaded.simple);
        bytes expected = raw;
        if (prefix) expected.insert(expected.begin(), {0xFF, 0x16});
        EXPECT_EQ(without_ret(p.loaded.code), expected) << prefix;
        EXPECT_NE(p.loaded.stored_code, raw) << prefix;  // converted for storage
    }
}

// Packs the same object with each number form and expects the same loaded result, so the header's
// encoding must not affect its meaning.
TEST(T01Pack, HeaderNumbersInAnyExactForm) {
    packed reference;
    pack_into(reference, object("layout.o"), {});
    for (const char* form : {"plain8", "bytes1", "bytes4", "bytes6", "le16", "le32", "le64",
                             "shift", "ones", "counted"}) {
        packed p;
        pack_into(p, object("layout.o"), {"--number-form", form});
        // The default image is shorter than each of these, which also shows that the option took
        // effect: an ignored option would give an image of equal size.
        EXPECT_GT(p.image.size(), reference.image.size()) << form;
        EXPECT_EQ(p.loaded.code, reference.loaded.code) << form;
        EXPECT_EQ(p.loaded.data, reference.loaded.data) << form;
        EXPECT_EQ(p.loaded.code_relocs, reference.loaded.code_relocs) << form;
        EXPECT_EQ(p.loaded.data_relocs, reference.loaded.data_relocs) << form;
        EXPECT_EQ(p.loaded.entry, reference.loaded.entry) << form;
    }
}

// Runs t01pack with the case's arguments and a fresh output path, and expects four things: the
// status, the message on standard error, nothing on standard output, and no output file. Since
// "-o" is added here, the arguments must not bring their own.
void expect_refused(const refusal& r) {
    t01test::scratch_dir dir;
    std::vector<std::string> args = r.args;
    args.push_back("-o");
    args.push_back(dir.file("out.t01"));
    auto run = pack(args);
    // The last argument is usually the input, which makes it a good label for a failure.
    std::string what = r.args.empty() ? "" : r.args.back();
    EXPECT_EQ(run.exit_code, r.status) << what << ": " << run.err;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << what << ": " << run.err;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_FALSE(t01test::file_exists(dir.file("out.t01"))) << what;
}

TEST(T01Pack, RefusesWhatAnImageCannotExpress) {
    const refusal cases[] = {
        {{object("fault_UNDEFINED.o")}, 1, "fault_UNDEFINED.o: .text+0x2: undefined symbol 'printf'"},
        {{object("fault_PC_TO_DATA.o")}, 1, ".text+0x1: PC-relative reference from code to data"},
        {{object("fault_GOTPC_DATA.o")}, 1,
         ".data+0x0: R_386_GOTPC reference to '_GLOBAL_OFFSET_TABLE_' in data cannot be expressed"},
        {{object("fault_GOTOFF.o")}, 1,
         ".text+0x3: R_386_GOTOFF reference to 'value' in .data cannot be expressed: the global offset table "
         "is in the code, and the data is placed apart from it; build position-dependent code (gcc -m32 -fno-pie)"},
        {{object("fault_GOTOFF_ABSOLUTE.o")}, 1,
         ".text+0x1: R_386_GOTOFF reference to 'fixed', an absolute address, cannot be expressed"},
        {{object("fault_COPY_RELOC.o")}, 1, ".text+0x1: relocation R_386_COPY is not supported"},
        {{object("fault_WORD16.o")}, 1, "R_386_16 against '_start' cannot be relocated"},
        {{object("fault_PC_ABSOLUTE.o")}, 1, "PC-relative reference to an absolute address cannot be expressed"},
        {{object("fault_TLS.o")}, 1, ".tbss: thread-local data is not supported"},
        {{object("fault_UNALIGNED.o")}, 1, ".data+0x1: relocated word for '_start' lies at data offset 0x1"},
        {{object("fault_DATA_PC.o")}, 1, ".data+0x0: PC-relative reference to '_start' in data"},
        {{object("dataonly.o")}, 1, "no code to pack"},
        {{"--entry", "nope", object("layout.o")}, 1, "entry symbol 'nope' is not defined"},
        {{"--entry", "data_word", object("layout.o")}, 1, "entry symbol 'data_word' is not in the code"},
        {{object("fault_OVERLAP.o")}, 1, "fault_OVERLAP.o: relocated words at code offsets 0x1 and 0x3 overlap"},
        {{"--entry", "far", object("fault_ENTRY_OUTSIDE.o")}, 1,
         "entry symbol 'far' lies outside .text (offset 0x1000 of 0x1 bytes)"},
        {{"--simple", object("layout.o")}, 1, "the simple form has no data"},
        {{"--simple", object("absolute.o")}, 1, "the simple form has no relocations (code offset 0x1"},
        {{"--simple", "--entry", "back", object("simple.o")}, 1,
         "the simple form starts at the first code byte, but back is at code offset 0x14"},
        {{object("layout64.o")}, 1, "not a 32-bit ELF object"},
        {{object("simple.exe")}, 1, "not a relocatable object (ELF type 2)"},
        {{object("missing.o")}, 1, "missing.o: cannot open"},
        {{"--eax", "lots", object("simple.o")}, 2, "--eax: 'lots' is not a 32-bit number"},
        {{"--eax", "0x100000000", object("simple.o")}, 2, "is not a 32-bit number"},
        {{"--number-form", "plain9", object("simple.o")}, 2, "no number form 'plain9'"},
        {{"--frobnicate", object("simple.o")}, 2, "unknown option '--frobnicate'"},
        {{"--raw", object("simple.o"), object("layout.o")}, 2, "more than one input"},
        {{"--dump", object("simple.o"), object("layout.o")}, 2, "more than one input"},
    };
    for (const auto& c : cases) expect_refused(c);
}

TEST(T01Pack, RefusesFilesThatAreNoObjects) {
    t01test::scratch_dir dir;
    bytes layout = packtest::read_bytes(object("layout.o"));
    // At 58 bytes the text is longer than the 52 bytes of a 32-bit ELF header, so it is refused
    // for its content and not for its size.
    t01test::write_file(dir.file("text.o"), "just some text, long enough to be a header if it were one\n");
    // Real object bytes this time: 20 of them are less than a header, while 200 hold the whole
    // header but cut what it points to.
    t01test::write_file(dir.file("short.o"), std::string(layout.begin(), layout.begin() + 20));
    t01test::write_file(dir.file("cut.o"), std::string(layout.begin(), layout.begin() + 200));
    const refusal cases[] = {
        {{dir.file("text.o")}, 1, "text.o: not an ELF object"},
        {{dir.file("short.o")}, 1, "short.o: file too small for an ELF header"},
        {{dir.file("cut.o")}, 1, "cut.o: section table"},
    };
    for (const auto& c : cases) expect_refused(c);
}

// t01run reads at most 1,048,560 bytes of an app file; an image longer
// than that, or a container or compact form that ends up longer, would be
// cut at load. A data file that an application opens is read whole, so a
// container written with --data may be longer.
TEST(T01Pack, RefusesAppFilesLongerThanTheRuntimeReads) {
    constexpr std::size_t app_file_limit = 1048560;
    constexpr std::size_t raw_overhead = 3;  // the magic, and one byte of header nibbles
    t01test::scratch_dir dir;
    t01test::write_file(dir.file("fits.bin"), std::string(app_file_limit - raw_overhead, '\0'));
    t01test::write_file(dir.file("over.bin"), std::string(app_file_limit - raw_overhead + 1, '\0'));
    // Bytes that do not compress: what wraps them is longer than they are.
    const std::vector<std::uint8_t> random = t01test::random_bytes(app_file_limit - raw_overhead, 3);
    const std::string noise(random.begin(), random.end());
    t01test::write_file(dir.file("noise.bin"), noise);

    auto fits = pack({"--raw", dir.file("fits.bin"), "-o", dir.file("fits.t01")});
    EXPECT_EQ(fits.exit_code, 0) << fits.err;
    EXPECT_EQ(t01test::read_file(dir.file("fits.t01")).size(), app_file_limit);
    auto noise_image = pack({"--raw", dir.file("noise.bin"), "-o", dir.file("noise.t01")});
    EXPECT_EQ(noise_image.exit_code, 0) << noise_image.err;

    expect_refused({{"--raw", dir.file("over.bin")}, 1,
                    "t01pack: image of 1048561 bytes is larger than the runtime reads (1048560)\n"});
    // The compact form of an image is an app file too, --data or not.
    const std::vector<std::vector<std::string>> wrapped = {
        {"--raw", "--pack", "83", dir.file("noise.bin")},
        {"--raw", "--compact", "--level", "1", dir.file("noise.bin")},
        {"--data", "--compact", "--level", "1", dir.file("noise.t01")},
    };
    for (std::vector<std::string> args : wrapped) {
        const std::string input = args.back();
        args.push_back("-o");
        args.push_back(dir.file("out.t01"));
        auto run = pack(args);
        EXPECT_EQ(run.exit_code, 1) << input;
        const std::string head = "t01pack: " + input + ": app file of ";
        const std::string tail = " bytes is larger than the runtime reads (1048560)\n";
        EXPECT_EQ(run.err.substr(0, head.size()), head);
        EXPECT_GT(run.err.size(), head.size() + tail.size());
        EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), tail.size())), tail);
        EXPECT_FALSE(t01test::file_exists(dir.file("out.t01"))) << input;
    }

    auto data = pack({"--data", "--pack", "83", dir.file("noise.bin"), "-o", dir.file("noise.83")});
    EXPECT_EQ(data.exit_code, 0) << data.err;
    EXPECT_GT(t01test::read_file(dir.file("noise.83")).size(), app_file_limit);
}

// Asking for help is a success and prints to standard output. A missing option value or a missing
// input is a usage error: status 2, with the text on standard error.
TEST(T01Pack, UsageWithoutAnInput) {
    auto missing = pack({object("simple.o"), "--entry"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("--entry needs SYMBOL"), std::string::npos) << missing.err;
    auto run = pack({});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("usage: t01pack"), std::string::npos);
    auto help = pack({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--number-form FORM"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

TEST(T01Pack, DefaultOutputNameReplacesTheExtension) {
    t01test::scratch_dir dir;
    // Works on a copy, because the default output is written beside the input and would otherwise
    // land among the build's objects.
    t01test::write_file(dir.file("prog.o"), t01test::read_file(object("simple.o")));
    auto run = pack({dir.file("prog.o")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(t01test::file_exists(dir.file("prog.t01")));
}

TEST(T01Pack, DumpShowsHeaderBlocksAndRelocations) {
    packed p;
    pack_into(p, object("layout.o"), {});
    auto run = pack({"--dump", p.dir.file("out.t01")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The lines are searched for one by one, so their order is not tested. The code is shown as it
    // will run, with e8 17 for the converted call, and not as stored. The four entries of the
    // section are its entry point, the code block and one relocation list for each base.
    for (const char* line : {
             "form: directives (2)\n",
             "directive 1: section block, 4 entries (section 0)\n",
             "  entry: code offset 0x4\n",
             "  code block: 37 bytes at code offset 0x0 (jumps converted), then a RET\n",
             "    000000  90 90 90 90 e8 17 00 00 00 b8 04 00 00 00 bb 04\n",
             "  relocations (base 0, the code area): 1 word in the code\n",
             "    code offset 0xf\n",
             "  relocations (base 1, the data region): 3 words in the code\n",
             "  data block: 14 bytes at data offset 0x0, then 32 zero bytes\n",
             "  relocations (base 0, the code area): 1 word in the data\n",
             "    data offset 0x4\n",
             "entry: code offset 0x4\n",
         })
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;

    // Flags 0x9 are 1 for the prefix and 8 for one register.
    packed s;
    pack_into(s, object("simple.o"), {"--prefix", "--eax", "5"});
    auto simple = pack({"--dump", s.dir.file("out.t01")});
    ASSERT_EQ(simple.exit_code, 0) << simple.err;
    EXPECT_NE(simple.out.find("form: simple, flags 0x9: prefix call *(%esi), newline at exit on, "
                              "jump conversion on\nEAX: 0x5\n"),
              std::string::npos)
        << simple.out;
    // The dump starts with the prefix, so its offsets are those of the code area. The call behind
    // it has displacement 0, which conversion leaves alone.
    EXPECT_NE(simple.out.find("    000000  ff 16 e8 00 00 00 00"), std::string::npos) << simple.out;
}

TEST(T01Pack, DumpRefusesBrokenImages) {
    packed p;
    pack_into(p, object("layout.o"), {});
    t01test::scratch_dir dir;
    const struct {
        // The short images can be read nibble by nibble. In 18 d1 99 12 there is 1 directive, tag
        // 13 (8 d), 1 entry, tag 25 (9 9), a count of 1 and then base kind 2, where just 0 and 1
        // exist. The two cut images are prefixes of a good one, so nothing but the missing end is
        // wrong with them.
        std::string content;
        const char* message;
    } cases[] = {
        {std::string(p.image.begin(), p.image.begin() + 30), "the image ends inside a content block"},
        {std::string(p.image.begin(), p.image.begin() + 4), "the image ends inside"},
        {"T\x01\x12", "directive tag 2 (the loader stops: \"error-3\")"},
        {"T\x01\x18\xd1\x30", "section entry tag 3 (the loader stops: \"error-2\")"},
        {"T\x01\x18\xd1\x99\x12", "relocation base kind 2"},
        {"hello", "not a TOMBOL01 image"},
    };
    for (const auto& c : cases) {
        t01test::write_file(dir.file("bad.t01"), c.content);
        auto run = pack({"--dump", dir.file("bad.t01")});
        EXPECT_EQ(run.exit_code, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << ": " << run.err;
    }
}

// The input is found under any name before anything is written.
TEST(T01Pack, RefusesAnOutputThatIsTheInput) {
    t01test::scratch_dir dir;
    const std::string x = dir.file("x.o");
    const std::string object_bytes = t01test::read_file(object("simple.o"));
    t01test::write_file(x, object_bytes);
    // Named .t01 on purpose: the default output name replaces the extension, and for this input it
    // is the input itself.
    t01test::write_file(dir.file("code.t01"), "\x90\xc3");
    ASSERT_EQ(symlink(x.c_str(), dir.file("link.o").c_str()), 0);
    ASSERT_EQ(link(x.c_str(), dir.file("hard.o").c_str()), 0);
    ASSERT_EQ(pack({"--data", "--pack", "83", x, "-o", dir.file("c.cmp")}).exit_code, 0);
    // Kept so that each round can check that the container still has these bytes.
    const std::string container = t01test::read_file(dir.file("c.cmp"));
    const struct {
        std::vector<std::string> args;
        // Both names are given as typed on the command line. The message must repeat them that
        // way, not as resolved paths.
        std::string output, input;
    } cases[] = {
        {{x, "-o", x}, x, x},
        {{x, "-o", dir.path + "/./x.o"}, dir.path + "/./x.o", x},
        {{x, "-o", dir.file("link.o")}, dir.file("link.o"), x},
        {{dir.file("link.o"), "-o", x}, x, dir.file("link.o")},
        {{x, "-o", dir.file("hard.o")}, dir.file("hard.o"), x},
        {{object("layout.o"), x, "-o", dir.file("link.o")}, dir.file("link.o"), x},  // any of the inputs
        {{"--raw", dir.file("code.t01")}, dir.file("code.t01"), dir.file("code.t01")},  // the default name
        {{"--unpack", dir.file("c.cmp"), "-o", dir.file("c.cmp")}, dir.file("c.cmp"), dir.file("c.cmp")},
    };
    for (const auto& c : cases) {
        auto run = pack(c.args);
        EXPECT_EQ(run.exit_code, 1) << c.output;
        EXPECT_EQ(run.err, "t01pack: " + c.output + ": the output would overwrite the input '" + c.input + "'\n");
        // All three inputs are compared after each case, also those the case did not name.
        // Equality is tested inside EXPECT_TRUE so that a failure does not print binary content.
        EXPECT_TRUE(t01test::read_file(x) == object_bytes) << c.output;
        EXPECT_EQ(t01test::read_file(dir.file("code.t01")), "\x90\xc3");
        EXPECT_TRUE(t01test::read_file(dir.file("c.cmp")) == container);
    }
}

// t01pack run by a shell that sets the stage first: a file-size limit, or
// a standard output that cannot be written.
t01test::process_result pack_after(const std::string& setup, std::vector<std::string> args) {
    args.insert(args.begin(), {"/bin/sh", "-c", setup, t01test::shell_program(T01PACK)});
    return t01test::run_process(args);
}

// A write that fails is reported (no SIGXFSZ under a file-size limit) and
// leaves neither a cut file nor a temporary one; an old output stays as it
// was, and what is not t01pack's own file (a link to a device) is never
// removed.
TEST(T01Pack, FailedWritesLeaveNoCutFileAndRemoveNothingElse) {
    t01test::scratch_dir dir;
    const std::string out = dir.file("out.t01");
    std::string text;
    // The 20000 lines make 208,890 bytes, far above the file-size limit set below. The text is
    // packed before that limit applies, so --unpack has a whole container to read and fails while
    // writing.
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    t01test::write_file(dir.file("text"), text);
    ASSERT_EQ(pack({"--data", "--pack", "89", dir.file("text"), "-o", dir.file("text.cmp")}).exit_code, 0);
    ASSERT_EQ(symlink("/dev/full", dir.file("full").c_str()), 0);
    // The limit is 8 blocks, a few KiB, and holds for t01pack because exec keeps the limits of the
    // shell.
    const std::string limit = "ulimit -f 8; exec \"$0\" \"$@\"";
    const struct {
        std::string setup;
        std::vector<std::string> args;
        std::string output;
        const char* old;  // the output's bytes before the run, or null: none
        const char* reason;
    } cases[] = {
        {limit, {"--data", "--pack", "83", dir.file("text"), "-o", out}, out, nullptr, "File too large"},
        {limit, {"--data", "--pack", "83", dir.file("text"), "-o", out}, out, "old image", "File too large"},
        {limit, {"--unpack", dir.file("text.cmp"), "-o", out}, out, "old image", "File too large"},
        {"exec \"$0\" \"$@\"", {object("layout.o"), "-o", dir.file("full")}, dir.file("full"), nullptr,
         "No space left on device"},
    };
    for (const auto& c : cases) {
        if (c.old) t01test::write_file(c.output, c.old);
        auto run = pack_after(c.setup, c.args);
        // By default SIGXFSZ kills a process that writes past the limit. Signal 0 together with
        // status 1 shows that t01pack saw the failed write itself and ended in its own way.
        EXPECT_EQ(run.signal, 0) << c.args[0];
        EXPECT_EQ(run.exit_code, 1) << c.args[0];
        EXPECT_EQ(run.err, "t01pack: " + c.output + ": write error: " + c.reason + "\n");
        if (c.old) {
            EXPECT_EQ(t01test::read_file(c.output), c.old);
        } else if (c.output == out) {
            EXPECT_FALSE(t01test::file_exists(out));
        }
        // The complete listing is compared, so a temporary file left under whatever name would
        // show up.
        EXPECT_EQ(t01test::file_names(dir.path), c.old ? "full out.t01 text text.cmp" : "full text text.cmp")
            << c.args[0];
        // Clears the old image for the next case, which may expect none. The result is ignored
        // since the file is often not there.
        unlink(out.c_str());
    }
    struct stat st;
    // lstat looks at the link itself; stat would follow it to the device and could not show that
    // the link is still there.
    ASSERT_EQ(lstat(dir.file("full").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(T01Pack, StandardOutputThatCannotBeWrittenFailsTheRun) {
    packed p;
    pack_into(p, object("layout.o"), {});
    // Both texts are small enough to sit in a buffer until the program ends, so the failure may
    // first show in the final flush. The run must still end with status 1.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"--dump", p.dir.file("out.t01")}}) {
        auto run = pack_after("exec \"$0\" \"$@\" >/dev/full", args);
        EXPECT_EQ(run.exit_code, 1) << args[0];
        EXPECT_EQ(run.err, "t01pack: standard output: No space left on device\n") << args[0];
    }
}

// The number reader's faults are t01pack's own lines on standard error,
// like every other fault the dump finds.
TEST(T01Pack, DumpReportsNumberReaderFaultsOnStandardError) {
    t01test::scratch_dir dir;
    const std::string image = dir.file("bad.t01");
    const struct {
        std::string bytes;
        const char* loader_message;
    } cases[] = {
        {"T\x01\x7c\x00", "error-4"},
        {"T\x01\x7b\xb0", "error-5"},
        {"T\x01\x7b\xf0", "error-6"},
        {"T\x01\xff\xf0", "getlen: too long."},
        {"T\x01\x7b\xa9\x10", "getnum_stream: count too long."},
    };
    for (const auto& c : cases) {
        t01test::write_file(image, c.bytes);
        auto run = pack({"--dump", image});
        EXPECT_EQ(run.exit_code, 1) << c.loader_message;
        // Standard output must hold the dump's first line and nothing more. A reader that printed
        // its own message there would break the comparison.
        EXPECT_EQ(run.out, "image " + image + ": " + std::to_string(c.bytes.size()) + " bytes\n");
        EXPECT_EQ(run.err, "t01pack: " + image + ": a number the loader cannot read (the loader stops: \"" +
                               c.loader_message + "\")\n");
    }
}

// A container or a compact image is unpacked step by step: --dump says how,
// --unpack takes off one layer (the container, or the compact form) and
// writes what t01run would load after it.
TEST(T01Pack, UnpackTakesOffContainersAndTheCompactForm) {
    t01test::scratch_dir dir;
    auto file = [&](const char* name) { return dir.file(name); };
    const std::vector<std::string> layout{object("layout.o"), "-o"};
    for (const auto& [options, name] : std::vector<std::pair<std::vector<std::string>, const char*>>{
             {{}, "plain.t01"},
             {{"--compact"}, "compact.t01"},
             {{"--pack", "89"}, "packed.t01"},
             {{"--compact", "--pack", "85"}, "both.t01"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), layout.begin(), layout.end());
        args.push_back(file(name));
        ASSERT_EQ(pack(args).exit_code, 0) << name;
    }
    const struct {
        const char* input;
        const char* dump_head;  // what --dump says first
        const char* unpacked;   // what --unpack writes: the bytes of this file
    } cases[] = {
        {"compact.t01", "form: compact (the body is compressed)\n", "plain.t01"},
        {"packed.t01", ": 86 bytes, method 0x89, holding 74 bytes\n", "plain.t01"},
        {"both.t01", ", method 0x85, holding ", "compact.t01"},
    };
    for (const auto& c : cases) {
        auto dump = pack({"--dump", file(c.input)});
        EXPECT_EQ(dump.exit_code, 0) << c.input << dump.err;
        EXPECT_NE(dump.out.find(c.dump_head), std::string::npos) << dump.out;
        EXPECT_NE(dump.out.find("to see inside: t01pack --unpack " + file(c.input) +
                                " -o FILE, then t01pack --dump FILE\n"),
                  std::string::npos)
            << dump.out;
        auto unpack = pack({"--unpack", file(c.input), "-o", file("out.t01")});
        EXPECT_EQ(unpack.exit_code, 0) << c.input << unpack.err;
        EXPECT_TRUE(t01test::read_file(file("out.t01")) == t01test::read_file(file(c.unpacked))) << c.input;
    }
}

#define NEED_PRIVATE_MOUNTS()                                         \
    do {                                                              \
        std::string why;                                              \
        if (!t01test::enter_private_mounts(why)) GTEST_SKIP() << why; \
    } while (0)

bool has_temp_file(const std::string& folder) {
    return t01test::file_names(folder).find(".tmp") != std::string::npos;
}

// An output named by a descriptor is written through it: ">> log"
// appends to the log; down a pipe through /dev/stdout (a private /dev),
// which stays a link.
TEST(T01Pack, DescriptorOutputsAreWrittenThroughTheDescriptor) {
    packed p;
    pack_into(p, object("layout.o"), {});
    const std::string image(p.image.begin(), p.image.end());
    t01test::write_file(p.dir.file("log"), "log\n");
    auto run = pack_after("exec \"$0\" \"$@\" >>" + p.dir.file("log"), {object("layout.o"), "-o", "/dev/stdout"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(t01test::read_file(p.dir.file("log")) == "log\n" + image);

    NEED_PRIVATE_MOUNTS();
    t01test::private_dev dev;
    ASSERT_EQ(dev.dev.error, "");
    ASSERT_EQ(pack({"--pack", "89", object("layout.o"), "-o", p.dir.file("packed.t01")}).exit_code, 0);
    run = pack({"--unpack", p.dir.file("packed.t01"), "-o", "/dev/stdout"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.out == image);
    struct stat st;
    ASSERT_EQ(lstat("/dev/stdout", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// No free inode for the temporary file: the run fails and the old image
// stays as it was.
TEST(T01Pack, NoFreeInodeKeepsTheOldImage) {
    NEED_PRIVATE_MOUNTS();
    t01test::scratch_dir dir;
    const std::string full = dir.file("full");
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    t01test::scoped_mount tmpfs("tmpfs", "", full, "nr_inodes=2,size=1m");
    ASSERT_EQ(tmpfs.error, "");
    const std::string out = full + "/out.t01", old(30000, 'o');
    t01test::write_file(out, old);
    auto run = pack({object("layout.o"), "-o", out});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "t01pack: " + out + ": cannot create: No space left on device\n");
    EXPECT_EQ(t01test::read_file(out), old);
    EXPECT_EQ(t01test::file_names(full), "out.t01");
}

// With --map the image and its map are new together or old together: a
// map that cannot be written leaves the old image too.
TEST(T01Pack, MapThatCannotBeWrittenLeavesTheOldImage) {
    NEED_PRIVATE_MOUNTS();
    t01test::scratch_dir dir;
    const std::string ro = dir.file("ro"), full = dir.file("full");
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    t01test::write_file(ro + "/x.map", "old map");
    t01test::scoped_mount read_only("bind", ro, ro, "", true);
    ASSERT_EQ(read_only.error, "");
    // The folder, the image, the map and one inode to spare.
    t01test::scoped_mount tmpfs("tmpfs", "", full, "nr_inodes=4,size=1m");
    ASSERT_EQ(tmpfs.error, "");
    const struct {
        std::string out;
        std::string refused;
        const char* reason;
        std::string left;  // in the image's folder
    } cases[] = {
        {dir.file("folder.t01"), dir.file("folder.t01.map"), "Is a directory", "folder.t01 folder.t01.map full link.t01 link.t01.map ro"},
        {dir.file("link.t01"), dir.file("link.t01.map"), "Read-only file system", "folder.t01 folder.t01.map full link.t01 link.t01.map ro"},
        {full + "/out.t01", full + "/out.t01", "No space left on device", "out.t01 out.t01.map"},
    };
    ASSERT_EQ(mkdir(dir.file("folder.t01.map").c_str(), 0755), 0);
    ASSERT_EQ(symlink((ro + "/x.map").c_str(), dir.file("link.t01.map").c_str()), 0);
    t01test::write_file(full + "/out.t01.map", "old map");
    for (const auto& c : cases) t01test::write_file(c.out, "old image");
    for (const auto& c : cases) {
        auto run = pack({"--map", object("layout.o"), "-o", c.out});
        EXPECT_EQ(run.exit_code, 1) << c.out;
        EXPECT_EQ(run.err, "t01pack: " + c.refused + ": cannot create: " + c.reason + "\n");
        EXPECT_EQ(t01test::read_file(c.out), "old image") << c.out;
        EXPECT_EQ(t01test::file_names(c.out.substr(0, c.out.rfind('/'))), c.left);
    }
    EXPECT_EQ(t01test::read_file(ro + "/x.map"), "old map");
    EXPECT_EQ(t01test::read_file(full + "/out.t01.map"), "old map");
}

// A signal at any step of writing an image and its map, the renames
// included: afterwards both are old or both are new, and no temporary
// file is left.
TEST(T01Pack, MapAndImageStayTogetherWhateverStepASignalEnds) {
    T01_SKIP_UNDER_EMULATOR("ptrace: qemu-user does not let its guest trace another process's system calls");
    t01test::scratch_dir dir;
    const std::string out = dir.file("out.t01"), map = out + ".map";
    packed reference;
    pack_into(reference, object("layout.o"), {"--map"});
    const std::string new_image(reference.image.begin(), reference.image.end());
    const std::string new_map = t01test::read_file(reference.dir.file("out.t01.map"));
    int ended_old = 0, ended_new = 0;
    for (int step = 0;; ++step) {
        t01test::write_file(out, "old image");
        t01test::write_file(map, "old map");
        // Counted from the first temporary file on; every other stop is a
        // system call's exit, and the entry of the next one is the same
        // moment for a signal.
        int stops = -1;
        auto r = t01test::signal_when({T01PACK, "--map", object("layout.o"), "-o", out}, SIGTERM, [&] {
            if (stops < 0 && has_temp_file(dir.path)) stops = 0;
            return stops >= 0 && stops++ == 2 * step;
        });
        const std::string image = t01test::read_file(out), map_text = t01test::read_file(map);
        EXPECT_EQ(t01test::file_names(dir.path), "out.t01 out.t01.map") << step;
        // Sent as it exits, the signal comes too late to end it.
        if (!r.sent || r.signal == 0) {
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_TRUE(image == new_image && map_text == new_map);
            if (!r.sent) break;
            continue;
        }
        EXPECT_EQ(r.signal, SIGTERM) << step;
        const bool both_old = image == "old image" && map_text == "old map";
        const bool both_new = image == new_image && map_text == new_map;
        EXPECT_TRUE(both_old || both_new) << step << ": " << image.size() << " bytes, map " << map_text.size();
        ended_old += both_old;
        ended_new += both_new;
        ASSERT_LT(step, 10000);
    }
    EXPECT_GT(ended_old, 0);
    EXPECT_GT(ended_new, 0);  // the signal held back until both were in place
}

// An ending signal while --unpack writes its output removes the temporary
// file and ends the run by that signal; the old output stays.
TEST(T01Pack, EndingSignalDuringUnpackLeavesNoTemporaryFile) {
    T01_SKIP_UNDER_EMULATOR("ptrace: qemu-user does not let its guest trace another process's system calls");
    t01test::scratch_dir dir;
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    t01test::write_file(dir.file("text"), text);
    ASSERT_EQ(pack({"--data", "--pack", "89", dir.file("text"), "-o", dir.file("text.cmp")}).exit_code, 0);
    const std::string out = dir.file("out");
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1}) {
        t01test::write_file(out, "old output");
        auto r = t01test::signal_when({T01PACK, "--unpack", dir.file("text.cmp"), "-o", out}, sig,
                                      [&] { return has_temp_file(dir.path); });
        EXPECT_TRUE(r.sent) << sig;
        EXPECT_EQ(r.signal, sig);
        EXPECT_EQ(t01test::read_file(out), "old output") << sig;
        EXPECT_EQ(t01test::file_names(dir.path), "out text text.cmp") << sig;
    }
}

// An image name of 4,090 bytes, deep in folders: its temporary file is
// made relative to the folder, where its name fits.
TEST(T01Pack, OutputNameNearThePathLimit) {
    t01test::scratch_dir dir;
    std::string path = dir.path;
    const std::string part(200, 'd');
    while (path.size() + part.size() + 1 < 4090 - 8) {
        path += "/" + part;
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    }
    const std::string out = path + "/" + std::string(4090 - path.size() - 1, 'o');
    ASSERT_EQ(out.size(), 4090u);
    auto run = pack({object("layout.o"), "-o", out});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(t01test::read_file(out).substr(0, 2), "T\x01");
}

}  // namespace
