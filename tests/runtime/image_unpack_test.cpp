// Start-up's unpacking steps: a container file decoded in place of the
// file, and the compact image form, with their size limits and messages.
// The work areas here are small on purpose, so that the limits are easy to
// reach; start-up passes its 1 MiB areas.
#include "tests/support/capture.h"
#include "tests/support/container_bytes.h"
#include "tests/support/exit_trap.h"
#include "runtime/image_unpack.h"

#include <gtest/gtest.h>

using namespace t01test;

namespace {

// "abcabcabc" as model type 5 and model type 1 (range-coded data only).
const bytes abc9_type5 = from_hex("13 C9 E3 71 35 78 23 2F");
const bytes abc9_type1 = from_hex("CF 66 4C 21 9C C9 90 00");
// The literal is split because a hex escape takes every hex digit behind it, so an unsplit
// \x01abcabcabc would be one oversized escape.
const bytes image_9 = text_bytes("T\x01" "abcabcabc");

// Owns both work areas. The 0xEE fill makes bytes that a step did not write differ from the
// expected text, and the two capacities are set apart so that a test can tighten one limit and
// leave the other wide.
struct areas_rig {
    std::vector<std::uint8_t> file, code;
    areas_rig(std::size_t file_cap = 4096, std::size_t code_cap = 4096)
        : file(file_cap, 0xEE), code(code_cap, 0xEE) {}
    // Hands out raw pointers into the vectors, so the rig has to outlive the call and neither
    // vector may be resized meanwhile.
    t01::UnpackAreas areas() { return {file.data(), file.size(), code.data(), code.size()}; }
    // Copies to the front of the file area without checking the room: file_cap must be at least
    // b.size(), also in the cases with tight limits.
    std::size_t load(const bytes& b) {
        std::copy(b.begin(), b.end(), file.begin());
        return b.size();
    }
    bytes image(std::size_t n) const { return bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)); }
};

struct outcome {
    int status;        // -1: returned
    std::string out;   // what it printed
    std::size_t length;
};

// Takes the rig by reference because the image is expanded in place and callers look at the file
// area afterwards. When the call exits instead of returning, length keeps its 0 and out holds the
// message.
outcome expand(areas_rig& rig, const bytes& image) {
    const std::size_t n = rig.load(image);
    outcome o{-1, "", 0};
    stream_capture out(stdout);
    o.status = exit_status_of([&] { o.length = t01::expand_compact(rig.areas(), n); });
    o.out = out.take();
    return o;
}

// The first byte of form_and_size carries the form nibbles and the rest is the size code: "11 05"
// is high nibble 1, low nibble 1, then the one-byte code 05.
bytes compact(const char* form_and_size, const bytes& payload) {
    return text_bytes("T\x01\x70") + from_hex(form_and_size) + payload;
}

TEST(CompactForm, ExpandsBehindTheMagic) {
    const struct {
        const char* what;
        bytes image;
    } cases[] = {
        {"type byte 0x15 from nibble 1", compact("11 05", abc9_type5)},
        {"type byte 0x21 from nibble 3", compact("13 05", abc9_type1)},
        {"nibble 0: the payload brings its own type byte", compact("10 05", from_hex("15") + abc9_type5)},
        {"two-byte size code", compact("11 80 05", abc9_type5)},
        {"three-byte size code", compact("11 C0 00 05", abc9_type5)},
        {"four-byte size code", compact("11 E0 00 00 05", abc9_type5)},
    };
    for (const auto& c : cases) {
        areas_rig rig;
        const outcome o = expand(rig, c.image);
        EXPECT_EQ(o.status, -1) << c.what << ": " << o.out;
        // Two magic bytes and nine decoded ones. The size code is 5 in these cases, so it is not
        // the decoded length itself.
        EXPECT_EQ(o.length, 11u) << c.what;
        EXPECT_EQ(rig.image(11), image_9) << c.what;
    }
}

// Form nibbles or a size code lead byte outside the known ones give the "Unknown" message; input
// that is cut short, damaged or too large gives the "Broken" one.
TEST(CompactForm, FaultsEndWithTheirMessage) {
    const struct {
        const char* what;
        bytes image;
        const char* message;
    } cases[] = {
        {"high nibble of byte 3 not 1", compact("21 05", abc9_type5), "Unknown .t01 format\n"},
        {"low nibble above 3", compact("14 05", abc9_type5), "Unknown .t01 format\n"},
        {"size code 0xF0", compact("11 F0 00 00 00 05", abc9_type5), "Unknown .t01 format\n"},
        {"nothing behind the marker", text_bytes("T\x01\x70"), "Broken .t01 format\n"},
        {"no size code", compact("11", {}), "Broken .t01 format\n"},
        {"size code cut short", compact("11 C0 00", {}), "Broken .t01 format\n"},
        {"payload cut short", compact("11 05", bytes(abc9_type5.begin(), abc9_type5.end() - 1)),
         "Broken .t01 format\n"},
        {"payload damaged", compact("11 05", from_hex("FF") + abc9_type5), "Broken .t01 format\n"},
        {"declared size far beyond the work area", compact("11 EF FF FF FF", abc9_type5), "Broken .t01 format\n"},
    };
    for (const auto& c : cases) {
        areas_rig rig;
        const outcome o = expand(rig, c.image);
        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_EQ(o.out, c.message) << c.what;
    }
}

TEST(CompactForm, DecodedImageMustEndSixteenBytesBeforeTheBufferEnd) {
    const bytes image = compact("11 05", abc9_type5);
    {
        // Magic, decoded bytes and the 16 spare ones make 27, the smallest area that works; the
        // rig below has 26.
        areas_rig rig(2 + 9 + 16);
        EXPECT_EQ(expand(rig, image).status, -1);
        EXPECT_EQ(rig.image(11), image_9);
    }
    areas_rig tight(2 + 9 + 15);
    const outcome o = expand(tight, image);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "Broken .t01 format\n");
}

TEST(CompactForm, BuiltStreamMustFitTheCodeBuffer) {
    const bytes image = compact("11 05", abc9_type5);
    // With the 8 payload bytes this comes to 30. The file area stays at 4096 in both rigs, so only
    // the code buffer can decide the outcome.
    const std::size_t stream = 16 + 5 + 1 + abc9_type5.size();
    {
        areas_rig rig(4096, stream);
        EXPECT_EQ(expand(rig, image).status, -1);
    }
    areas_rig tight(4096, stream - 1);
    const outcome o = expand(tight, image);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "Broken .t01 format\n");
}

// The size number 0x13 stands for 9 (2 * 9 + 1, the set low bit ending the number), as 0x51 stands
// for 40 in forty_a. The content is the nine letters without the magic.
bytes container_of_image9() { return container_head(0x89) + from_hex("13 15") + abc9_type5; }

// 40 bytes of 'a' from a 24-byte file: a literal and a match of 39.
const bytes forty_a = container_head(0x83) + from_hex("51 03 01 11 61 01 4d");

// Unlike the compact form, a refused container is no error: the call is made without an exit trap
// and has to return the length it was given.
TEST(ContainerStep, DecodesWhatFitsAndLeavesTheRestAsRead) {
    bytes damaged = container_of_image9();
    damaged.pop_back();  // the decoder needs every byte of the stream
    const struct {
        const char* what;
        bytes file;
        // The 40-byte result passes with capacities 56 and 40. The last two cases each take one
        // byte from one of them and leave the other at 4096.
        std::size_t file_cap, code_cap;
        bool unpacked;
        std::size_t decoded;
    } cases[] = {
        {"a container of an image", container_of_image9(), 4096, 4096, true, 9},
        {"decoded size up to 16 bytes before the end", forty_a, 40 + 16, 40, true, 40},
        {"no container", image_9, 4096, 4096, false, 0},
        {"decode fails", damaged, 4096, 4096, false, 0},
        {"size number runs past the bytes read", container_head(0x89) + from_hex("02"), 4096, 4096, false, 0},
        {"size 0", container_head(0x83) + from_hex("01"), 4096, 4096, false, 0},
        {"decoded size leaves no read-ahead room", forty_a, 40 + 15, 4096, false, 0},
        {"decoded size larger than the code buffer", forty_a, 4096, 39, false, 0},
    };
    for (const auto& c : cases) {
        // Stale bytes behind what was read must not end a size number.
        areas_rig rig(c.file_cap, c.code_cap);
        const std::size_t n = rig.load(c.file);
        const std::size_t got = t01::unwrap_container(rig.areas(), n);
        if (c.unpacked) {
            EXPECT_EQ(got, c.decoded) << c.what;
            // The expected text is picked by decoded length, so a new unpacked case of another
            // length or content needs its own branch here.
            const bytes want = c.decoded == 9 ? text_bytes("abcabcabc") : bytes(40, 'a');
            EXPECT_EQ(rig.image(got), want) << c.what;
        } else {
            EXPECT_EQ(got, n) << c.what;
            // Also holds for the damaged container: a decode that fails must leave the file area
            // as it was read, since the caller goes on with those bytes.
            EXPECT_EQ(rig.image(n), c.file) << c.what;
        }
    }
}

}  // namespace
