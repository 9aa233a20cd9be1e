// Every row of docs/bad-inputs.md, run as a process: the programs' answers
// to bad inputs (message, status) are checked against the table itself, so
// the document and the programs cannot drift apart.
//
// An answer marked "(on standard error)" is looked for there, also from a
// program that reports on standard output.
//
// Each row runs in a fresh folder holding the fixtures of its program's
// area and the larger inputs made here. The checks: the status, the answer
// on the stream the program reports on (the other one stays empty, except
// for what --dump printed before its fault and t01run's usage line after
// "Can't open app-file."), no signal (no crash, and no
// hang: a run is killed after its timeout), and no output file left
// behind (none is written; an output that names an existing file, the
// input itself for instance, finds it unchanged). An output in the
// folder "no_inode/" lies on a tmpfs mounted for the row (in a private
// mount namespace) that holds only the old output and has no inode to
// spare; one in "read_only/" in a read-only view of a folder that holds a
// copy of the fixture of that name, itself bound over it writable, so
// that the file may be written but no file made beside it. Where the
// machine allows no such mount the row is skipped, and the test says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/mounts.h"
#include "tests/support/process.h"
#include "tests/support/sample_data.h"

namespace {

namespace fs = std::filesystem;

struct program {
    const char* path;
    const char* data;       // the area's fixture folder
    bool reports_on_stdout;
};

const std::map<std::string, program> programs = {
    {"t01run", {T01RUN, SOURCE_DIR "/tests/runtime/data", true}},
    {"kur_brix", {KUR_BRIX, SOURCE_DIR "/tests/tools/data", false}},
    {"nestlab", {NESTLAB, SOURCE_DIR "/tests/tools/data", false}},
    {"t01pack", {T01PACK, SOURCE_DIR "/tests/packer/data", false}},
    {"t01cc", {T01CC, SOURCE_DIR "/tests/sdk/ckit/data", false}},
};

struct row {
    std::string program;
    std::string what;
    std::vector<std::string> args;
    std::string answer;  // empty: nothing
    bool prefix = false;
    bool on_stderr = false;  // "(on standard error)" in the cell: where a stdout program says it
    int status = -1;
};

// The text between each pair of backticks in `cell`.
std::vector<std::string> code_spans(const std::string& cell) {
    std::vector<std::string> spans;
    for (std::size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
        std::size_t b = cell.find('`', a + 1);
        if (b == std::string::npos) break;
        spans.push_back(cell.substr(a + 1, b - a - 1));
        a = b;
    }
    return spans;
}

std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    bool in_code = false;
    for (std::size_t i = 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '`') in_code = !in_code;
        if (c == '|' && !in_code) {
            out.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    return out;
}

std::vector<row> table_rows() {
    std::ifstream in(SOURCE_DIR "/docs/bad-inputs.md");
    std::vector<row> rows;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            std::vector<std::string> name = code_spans(line);
            current = name.empty() ? "" : name[0];
            continue;
        }
        if (current.empty() || line.rfind("| ", 0) != 0 || line.rfind("| Bad input", 0) == 0) continue;
        std::vector<std::string> c = cells(line);
        if (c.size() != 4) continue;
        row r;
        r.program = current;
        r.what = c[0];
        std::vector<std::string> command = code_spans(c[1]);
        if (command.size() != 1) continue;
        std::istringstream words(command[0]);
        for (std::string w; words >> w;) r.args.push_back(w);
        std::vector<std::string> answer = code_spans(c[2]);
        r.on_stderr = c[2].find("(on standard error)") != std::string::npos;
        if (!answer.empty()) {
            r.answer = answer[0];
            const std::string ellipsis = "\xe2\x80\xa6";
            if (r.answer.size() >= ellipsis.size() &&
                r.answer.compare(r.answer.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
                r.answer.resize(r.answer.size() - ellipsis.size());
                r.prefix = true;
            }
        }
        r.status = std::stoi(c[3]);
        rows.push_back(r);
    }
    return rows;
}

void put(const fs::path& p, const std::string& bytes) { t01test::write_file(p.string(), bytes); }

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// The inputs too large for fixture files, made once for all rows.
void make_large_inputs(const fs::path& dir) {
    put(dir / "big.brix", std::string(1048574, ' '));
    put(dir / "big.nl", std::string(1048574, ' '));
    put(dir / "long_statement.brix", "R00 = " + std::string(70000, '1') + ";\n");
    put(dir / "wide.brix", repeat("R00++;", 170000));
    // Plain text, then data heads of 22 bytes from 12 that pass 1 MiB.
    put(dir / "wide.nl", std::string(1040000, ' ') + repeat("lbstk5(\"\",0)", 400));
    std::string names;
    for (int i = 0; i < 1024; ++i) names += "lbstk5(\"n" + std::to_string(i) + "\",0);\n";
    put(dir / "many_names.nl", names);
    // 131,072 empty data blocks of 32 zero bytes each: 4 MiB, in a region
    // of 3 MiB. Nibbles: 1 directive, 13, 0x20000 entries (six-nibble form),
    // the section 1, then content blocks of 0 nibbles (9 4 0).
    std::string nibbles = "18dfa000011" + repeat("940", 131072);
    if (nibbles.size() % 2) nibbles += '0';
    std::string image = "T\x01";
    for (std::size_t i = 0; i < nibbles.size(); i += 2)
        image += static_cast<char>(std::stoi(nibbles.substr(i, 2), nullptr, 16));
    put(dir / "data_overflow.t01", image);
    // Raw code that makes an image one byte longer than t01run reads of an
    // app file (the magic and one header byte go in front), and code as
    // long as fits, of bytes that do not compress, so that a container of
    // it is longer.
    put(dir / "big_code.bin", std::string(1048558, '\0'));
    const std::vector<std::uint8_t> noise = t01test::random_bytes(1048557, 3);
    put(dir / "noise.bin", std::string(noise.begin(), noise.end()));
}

// Outputs that are an input under another name, beside the text tools'
// fixtures and the C kit's; beside the packer's, an object and an old
// image whose map cannot be written.
void make_links(const fs::path& dir) {
    if (fs::exists(dir / "good.brix")) {
        fs::create_symlink("good.brix", dir / "link.brix");
        fs::create_hard_link(dir / "listed.nl", dir / "hard.nl");
    }
    if (fs::exists(dir / "util.c")) fs::create_symlink("util.c", dir / "link.c");
    if (fs::exists(dir / "not_elf.o")) {
        fs::copy_file(PACKER_OBJECTS "/layout.o", dir / "good.o");
        put(dir / "old.t01", "old image");
        fs::create_directory(dir / "old.t01.map");
    }
}

// The folders of the rows that need a file system with no inode to spare,
// and a folder that cannot be written holding a file that can.
const std::string no_inode = "no_inode/";
const std::string read_only = "read_only/";

std::vector<std::string> output_files_of(const row& r) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < r.args.size(); ++i) {
        for (const char* key : {"out:", "lst:"})
            if (r.args[i].rfind(key, 0) == 0) files.push_back(r.args[i].substr(4));
        if (r.args[i] == "-o" && i + 1 < r.args.size()) files.push_back(r.args[i + 1]);
    }
    return files;
}

TEST(BadInputs, EveryRowOfTheTable) {
    const std::vector<row> rows = table_rows();
    const t01test::scratch_dir large;
    make_large_inputs(large.path);
    std::map<std::string, int> per_program;
    std::vector<std::string> skipped;
    for (const row& r : rows) {
        SCOPED_TRACE(r.program + ": " + r.what);
        ASSERT_TRUE(programs.count(r.program)) << "unknown program " << r.program;
        ASSERT_FALSE(r.args.empty());
        ASSERT_EQ(r.args[0], r.program);
        const program& p = programs.at(r.program);
        ++per_program[r.program];

        t01test::scratch_dir dir;
        for (const fs::path& from : {fs::path(p.data), fs::path(large.path)})
            for (const auto& e : fs::directory_iterator(from))
                if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(dir.path) / e.path().filename());
        make_links(dir.path);
        // A tmpfs holding nothing but its folder and the old output.
        std::optional<t01test::scoped_mount> tmpfs;
        const std::vector<std::string> outputs = output_files_of(r);
        if (!outputs.empty() && outputs[0].rfind(no_inode, 0) == 0) {
            std::string why;
            if (!t01test::enter_private_mounts(why)) {
                skipped.push_back(r.what + " (" + why + ")");
                continue;
            }
            fs::create_directory(dir.file(no_inode));
            tmpfs.emplace("tmpfs", "", dir.file(no_inode), "nr_inodes=2,size=1m");
            ASSERT_EQ(tmpfs->error, "");
            put(dir.file(outputs[0]), "old output");
        }
        std::optional<t01test::scoped_mount> read_only_view, writable_file;
        if (!outputs.empty() && outputs[0].rfind(read_only, 0) == 0) {
            std::string why;
            if (!t01test::enter_private_mounts(why)) {
                skipped.push_back(r.what + " (" + why + ")");
                continue;
            }
            fs::create_directory(dir.file(read_only));
            fs::copy_file(dir.file(outputs[0].substr(read_only.size())), dir.file(outputs[0]));
            read_only_view.emplace("bind", dir.file(read_only), dir.file(read_only), "", true);
            ASSERT_EQ(read_only_view->error, "");
            writable_file.emplace("bind", dir.file(outputs[0]), dir.file(outputs[0]));
            ASSERT_EQ(writable_file->error, "");
        }
        // What each output named before the run: its bytes, or nothing.
        std::map<std::string, std::optional<std::string>> outputs_before;
        for (const std::string& name : output_files_of(r)) {
            const std::string path = dir.file(name);
            outputs_before[name] = t01test::file_exists(path) ? std::optional(t01test::read_file(path)) : std::nullopt;
        }

        std::vector<std::string> argv = r.args;
        argv[0] = p.path;
        t01test::process_result res = t01test::run_process(argv, {"", dir.path, 60.0});
        EXPECT_EQ(res.signal, 0);
        EXPECT_EQ(res.exit_code, r.status);
        const bool on_stdout = p.reports_on_stdout && !r.on_stderr;
        const std::string& answer = on_stdout ? res.out : res.err;
        const std::string& other = on_stdout ? res.err : res.out;
        const std::string want = r.answer.empty() ? "" : r.answer + (r.prefix ? "" : "\n");
        if (r.prefix) {
            EXPECT_EQ(answer.substr(0, want.size()), want);
        } else {
            EXPECT_EQ(answer, want);
        }
        if (r.program == "t01run" && r.answer == "Can't open app-file.") {
            // followed by how t01run is called
            EXPECT_EQ(other.rfind("usage: t01run ", 0), 0u) << other;
        } else if (r.args.size() < 2 || r.args[1] != "--dump") {
            EXPECT_EQ(other, "");
        }
        for (const auto& [name, before] : outputs_before) {
            if (before) {
                EXPECT_EQ(t01test::read_file(dir.file(name)), *before) << name;
            } else {
                EXPECT_FALSE(t01test::file_exists(dir.file(name))) << name;
            }
        }
    }
    // The table covers every program.
    for (const auto& [name, p] : programs) EXPECT_GE(per_program[name], 8) << name;
    if (!skipped.empty()) {
        std::string all;
        for (const std::string& w : skipped) all += "\n  " + w;
        GTEST_SKIP() << skipped.size() << " rows need a file system of their own:" << all;
    }
}

}  // namespace
