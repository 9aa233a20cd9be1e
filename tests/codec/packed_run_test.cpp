// Packed applications and packed data end to end: t01pack writes them as a
// user does, t01run runs them, and they behave like the plain image: the
// same output, the same exit status.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace t01test;

std::string guest(const std::string& name) { return std::string(GUESTS) + "/" + name + ".t01"; }

process_result t01pack(std::vector<std::string> args) {
    args.insert(args.begin(), T01PACK);
    return run_process(args);
}

process_result t01run(std::vector<std::string> args, const std::string& cwd = "") {
    args.insert(args.begin(), T01RUN);
    return run_process(args, {.input = "", .cwd = cwd});
}

// t01pack --data with `options` on `input`; the output's path.
std::string packed(const scratch_dir& dir, const std::string& input, const std::vector<std::string>& options,
                   const std::string& name) {
    std::vector<std::string> args{"--data"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {input, "-o", dir.file(name)});
    const process_result r = t01pack(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return dir.file(name);
}

const std::vector<std::vector<std::string>> forms = {
    {"--pack", "83"},
    {"--pack", "85"},
    {"--pack", "89"},
    {"--pack", "89", "--model", "1"},
    {"--pack", "89", "--model", "5"},
    {"--pack", "89", "--model", "9", "--model-flags", "0x3f", "--change-points", "cycle"},
    {"--compact"},
    {"--compact", "--model", "1", "--level", "3"},
    {"--compact-form", "1"},
    {"--compact-form", "2"},
    {"--compact-form", "3"},
    {"--compact", "--pack", "85"},  // both steps of start-up in turn
};

std::string shown(const std::vector<std::string>& form) {
    std::string s;
    for (const auto& a : form) s += a + " ";
    return s;
}

TEST(PackedApps, RunLikeThePlainImage) {
    scratch_dir dir;
    const std::vector<std::vector<std::string>> runs = {
        {"text"}, {"ends"}, {"api_calls"}, {"entry_state"}, {"cmdline_example", "-v", "name"},
    };
    for (const auto& run : runs) {
        std::vector<std::string> args = run;
        args[0] = guest(run[0]);
        const process_result plain = t01run(args);
        for (const auto& form : forms) {
            args[0] = packed(dir, guest(run[0]), form, run[0] + ".t01");
            const process_result r = t01run(args);
            EXPECT_EQ(r.out, plain.out) << run[0] << " " << shown(form);
            EXPECT_EQ(r.err, plain.err) << run[0] << " " << shown(form);
            EXPECT_EQ(r.exit_code, plain.exit_code) << run[0] << " " << shown(form);
        }
    }
}

// An image padded with zeros up to `length` bytes (the loader reads no
// further than its sections).
std::string padded_image(const scratch_dir& dir, std::size_t length) {
    std::string image = read_file(guest("text"));
    image.resize(length, '\0');
    const std::string path = dir.file("padded" + std::to_string(length) + ".t01");
    write_file(path, image);
    return path;
}

TEST(PackedApps, DecodedImageMustFitTheWorkAreas) {
    scratch_dir dir;
    const std::string expected = t01run({guest("text")}).out;
    // 0xffff0 bytes, as much as start-up reads of a file, fit; one more
    // does not: a container is then left as read and fails the magic
    // check, a compact image is broken.
    const std::string fits = padded_image(dir, 0xffff0), over = padded_image(dir, 0xffff1);
    for (const auto& form : {std::vector<std::string>{"--pack", "89"}, std::vector<std::string>{"--pack", "83"}}) {
        EXPECT_EQ(t01run({packed(dir, fits, form, "fits.t01")}).out, expected) << shown(form);
        const process_result r = t01run({packed(dir, over, form, "over.t01")});
        EXPECT_EQ(r.out, "Not TOMBOL01 file.\n") << shown(form);
        EXPECT_EQ(r.exit_code, 1);
    }
    EXPECT_EQ(t01run({packed(dir, fits, {"--compact"}, "fits.t01")}).out, expected);
    const process_result r = t01run({packed(dir, over, {"--compact"}, "over.t01")});
    EXPECT_EQ(r.out, "Broken .t01 format\n");
    EXPECT_EQ(r.exit_code, 1);
}

TEST(PackedApps, BrokenCompactImagesEndWithTheirMessage) {
    scratch_dir dir;
    const std::string good = read_file(packed(dir, guest("text"), {"--compact-form", "1"}, "good.t01"));
    // A full-length file of the compact form: with the header and the type
    // byte that start-up adds, its stream would be one byte longer than
    // code_buffer.
    std::string full = good;
    full.resize(0xffff0, '\x55');
    const struct {
        const char* what;
        std::string image;
        const char* out;
    } cases[] = {
        {"unknown form byte", good.substr(0, 3) + "\x24" + good.substr(4), "Unknown .t01 format\n"},
        {"size code 0xF0", good.substr(0, 4) + "\xF0" + good.substr(5), "Unknown .t01 format\n"},
        {"payload cut short", good.substr(0, good.size() - 1), "Broken .t01 format\n"},
        {"full-length file", full, "Broken .t01 format\n"},
    };
    for (const auto& c : cases) {
        write_file(dir.file("bad.t01"), c.image);
        const process_result r = t01run({dir.file("bad.t01")});
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.exit_code, 1) << c.what;
    }
}

// Text with some structure, long enough for every method to find matches
// (the files guest reads up to 1000 pieces of 16 bytes).
std::string data_file() {
    std::string s;
    for (int i = 0; i < 600; ++i)
        s += "record " + std::to_string(i) + ": value " + std::to_string(i * 7919 % 1000) + "\n";
    return s;
}

TEST(PackedData, IsUnpackedForTheApplicationAndByT01pack) {
    scratch_dir dir;
    const std::string content = data_file();
    write_file(dir.file("data.txt"), content);
    for (const auto& form : {std::vector<std::string>{"--pack", "83"}, std::vector<std::string>{"--pack", "85"},
                             std::vector<std::string>{"--pack", "89"},
                             std::vector<std::string>{"--pack", "89", "--model", "9", "--level", "9"}}) {
        const std::string container = packed(dir, dir.file("data.txt"), form, "data.cmp");
        EXPECT_LT(read_file(container).size(), content.size() / 2) << shown(form);  // really compressed
        // The files guest copies what its slot delivers into copy.bin.
        const process_result r = t01run({guest("files"), "data.cmp", "out:copy.bin", "n:16"}, dir.path);
        EXPECT_EQ(r.exit_code, 0) << shown(form) << r.out;
        EXPECT_TRUE(read_file(dir.file("copy.bin")) == content) << shown(form);
        // And back from the command line.
        const process_result u = t01pack({"--unpack", container, "-o", dir.file("back.txt")});
        EXPECT_EQ(u.exit_code, 0) << u.err;
        EXPECT_TRUE(read_file(dir.file("back.txt")) == content) << shown(form);
    }
}

TEST(PackedData, T01packRefusesWhatItCannotDo) {
    scratch_dir dir;
    write_file(dir.file("plain.txt"), "not a container at all, just text\n");
    write_file(dir.file("big.bin"), std::string((8u << 20) + 1, 'x'));
    write_file(dir.file("cut.cmp"), read_file(packed(dir, dir.file("plain.txt"), {"--pack", "89"}, "p.cmp")).substr(0, 20));
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;  // the start of the message behind "t01pack: "
    } cases[] = {
        {{"--unpack", dir.file("plain.txt"), "-o", dir.file("o")}, 1, "not a container"},
        {{"--unpack", dir.file("cut.cmp"), "-o", dir.file("o")}, 1, "the container does not decode"},
        {{"--data", "--pack", "85", dir.file("big.bin"), "-o", dir.file("o")}, 1,
         "8388609 bytes: too large for methods 0x83 and 0x85"},
        {{"--data", "--compact", dir.file("plain.txt"), "-o", dir.file("o")}, 1,
         "the compact form is for TOMBOL01 images"},
        {{"--data", "--pack", "87", dir.file("plain.txt"), "-o", dir.file("o")}, 2, "--pack: '87' is no method"},
        {{"--data", dir.file("plain.txt"), "-o", dir.file("o")}, 2, "--data needs --pack or --compact"},
        {{"--unpack", dir.file("plain.txt")}, 2, "--unpack needs -o OUTPUT"},
        {{"--data", "--pack", "89", "--model", "3", dir.file("plain.txt"), "-o", dir.file("o")}, 2,
         "--model: '3' is no model type"},
    };
    for (const auto& c : cases) {
        const process_result r = t01pack(c.args);
        EXPECT_EQ(r.exit_code, c.status) << shown(c.args);
        const std::string head = std::string("t01pack: ");
        EXPECT_NE(r.err.find(c.err), std::string::npos) << shown(c.args) << ": " << r.err;
        EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
        EXPECT_FALSE(file_exists(dir.file("o"))) << shown(c.args);
    }
}

}  // namespace
