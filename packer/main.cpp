// t01pack: links i386 relocatable objects and archives (or takes raw code)
// into a TOMBOL01 image, or prints what an image holds.
//
// The options are one table below (name, whether a value follows, what it
// sets, its help line); the run is read input -> build image -> write. A
// new option is a line in the table and a field in `PackOptions`.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "packer/archive_reader.h"
#include "packer/container_pack.h"
#include "packer/elf_reader.h"
#include "packer/image_dump.h"
#include "packer/image_writer.h"
#include "packer/link.h"
#include "packer/map_writer.h"
#include "output/output_file.h"
#include "packer/output_write.h"
#include "packer/pack_exit.h"
#include "packer/input_read.h"
#include "cmake/t01_version.h"

namespace pack {

namespace {

// What the command line asks for. The table's functions and parse_options fill it in; after that
// it is only read, and `link`, `image` and `container` go to the stages that use them.
struct PackOptions {
    std::vector<std::string> inputs;  // objects and archives, in order
    std::string input;                // the first: the only one but for linking
    std::string output;
    bool dump = false;
    bool raw = false;
    bool map = false;
    LinkOptions link;
    ImageOptions image;
    ContainerOptions container;
};

// Reads a number in C notation (base 0), so 0x10 is 16 and 010 is 8. Signed and unsigned 32-bit
// values are both accepted, and the cast wraps negative ones: -1 becomes 0xffffffff.
std::uint32_t parse_number(const char* option, const char* text) {
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a fault.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 0);
    // `end == text` catches text with no number in it, and a character left at `end` catches a
    // tail, as in "12k".
    if (errno != 0 || end == text || *end != '\0' || v < -0x80000000LL || v > 0xffffffffLL)
        fail_usage("%s: '%s' is not a 32-bit number", option, text);
    return static_cast<std::uint32_t>(v);
}

// One row of the option table. A non-null `value` also tells the parser to consume the next
// argument. `apply` is a plain function pointer, so the lambdas cannot capture and change the
// options through their first parameter alone.
struct OptionDef {
    const char* name;
    const char* value;  // the value's name in the help, or null: a flag
    void (*apply)(PackOptions& o, const char* name, const char* value);
    const char* help;
};

// Rows are applied in the order of the command line, so a later use of an option overwrites an
// earlier one. Several rows switch on the form they depend on, such as --eax and the simple form.
const OptionDef option_table[] = {
    {"-o", "FILE", [](PackOptions& o, const char*, const char* v) { o.output = v; },
     "write the image to FILE (default: the input's name with .t01)"},
    {"--entry", "SYMBOL",
     [](PackOptions& o, const char*, const char* v) {
         // The flag records that the name was asked for, which the string alone cannot show if it
         // equals the default.
         o.link.entry_symbol = v;
         o.link.entry_given = true;
     },
     "start at SYMBOL (default: _start when defined, else the start of the code)"},
    {"--simple", nullptr, [](PackOptions& o, const char*, const char*) { o.image.simple = true; },
     "the simple header: position-independent code only, no data, no relocations"},
    {"--prefix", nullptr,
     [](PackOptions& o, const char*, const char*) { o.image.simple = o.image.prefix = true; },
     "simple form: the code begins with call *(%esi) (0xFF 0x16); its stream is the code's start"},
    {"--eax", "N",
     [](PackOptions& o, const char* n, const char* v) {
         o.image.simple = true;
         o.image.eax = parse_number(n, v);
         // The count is raised but not lowered: after --ecx it is already 2 and must stay so for
         // ECX to be kept.
         if (o.image.start_registers < 1) o.image.start_registers = 1;
     },
     "simple form: EAX is N at the start"},
    {"--ecx", "N",
     [](PackOptions& o, const char* n, const char* v) {
         o.image.simple = true;
         o.image.ecx = parse_number(n, v);
         // A count of 2 covers EAX and ECX together, so the two options give the same result in
         // either order.
         o.image.start_registers = 2;
     },
     "simple form: ECX is N at the start (EAX is 0 unless --eax says)"},
    {"--no-convert", nullptr, [](PackOptions& o, const char*, const char*) { o.image.convert = false; },
     "store the code as assembled; the loader converts no jumps"},
    {"--no-newline", nullptr,
     [](PackOptions& o, const char*, const char*) { o.image.newline_at_exit = false; },
     "the runtime does not end an unfinished output line at exit"},
    {"--raw", nullptr,
     [](PackOptions& o, const char*, const char*) { o.raw = o.image.simple = true; },
     "the input is raw i386 code as it runs (simple form)"},
    {"--number-form", "FORM",
     [](PackOptions& o, const char* n, const char* v) {
         // An unknown name gives an empty result, which is refused before it is dereferenced.
         auto f = t01::number_form_named(v);
         if (!f) fail_usage("%s: no number form '%s'", n, v);
         o.image.form = *f;
     },
     "write header numbers in FORM where they fit (for testing readers): shortest, plain1..8,\n"
     "                      plain16/20/24/32, bytes1..6, shift, ones, counted, le16, le32, le64"},
    {"--map", nullptr, [](PackOptions& o, const char*, const char*) { o.map = true; },
     "also write OUTPUT.map: every section and symbol with its offset in the code or data"},
    {"--dump", nullptr, [](PackOptions& o, const char*, const char*) { o.dump = true; },
     "print what the image INPUT holds"},
    {"--pack", "METHOD",
     [](PackOptions& o, const char* n, const char* v) { o.container.method = parse_method(n, v); },
     "wrap the output in a VELTACMP container of METHOD: 83, 85 or 89"},
    {"--compact", nullptr, [](PackOptions& o, const char*, const char*) { o.container.compact = true; },
     "write the image in the compact form (its body range-coded)"},
    {"--compact-form", "N",
     [](PackOptions& o, const char* n, const char* v) {
         // Naming a form also asks for the compact form, so --compact need not be given as well.
         o.container.compact = true;
         o.container.compact_form = static_cast<int>(parse_number(n, v));
         if (o.container.compact_form > 3) fail_usage("%s: '%s' is not 0 to 3", n, v);
     },
     "compact form with form nibble N: 0 (own model, default), 1, 2, 3 (the\n"
     "                      runtime's built-in models of type 5, 9, 1, with lc = lp = pb = 0)"},
    {"--model", "TYPE",
     [](PackOptions& o, const char* n, const char* v) {
         o.container.model_type = parse_number(n, v);
         if (o.container.model_type != 1 && o.container.model_type != 5 && o.container.model_type != 9)
             fail_usage("%s: '%s' is no model type (1, 5 or 9)", n, v);
     },
     "method 89 and the compact form: model type 1, 5 or 9 (default)"},
    {"--model-params", "P",
     [](PackOptions& o, const char* n, const char* v) {
         // The test is made on the unsigned value: -1 arrives as 0xffffffff and is refused, where
         // a cast made first would have turned it into a negative int.
         const std::uint32_t p = parse_number(n, v);
         if (p > 255) fail_usage("%s: '%s' is not a byte", n, v);
         o.container.model_params = static_cast<int>(p);
     },
     "the model's parameter byte (lc = P % 9; default: the best of a few for the data)"},
    {"--model-flags", "F",
     [](PackOptions& o, const char* n, const char* v) {
         const std::uint32_t f = parse_number(n, v);
         if (f > 255) fail_usage("%s: '%s' is not a byte", n, v);
         o.container.model_flags = static_cast<int>(f);
     },
     "model type 9: the flags byte (default 0x7C)"},
    {"--change-points", "POLICY",
     [](PackOptions& o, const char* n, const char* v) { o.container.policy = parse_policy(n, v); },
     "models 5 and 9: keep (default) or cycle the adaptation records' settings"},
    {"--level", "N",
     [](PackOptions& o, const char* n, const char* v) {
         // Here the cast comes first, so 0xffffffff becomes -1 and fails the lower bound.
         o.container.level = static_cast<int>(parse_number(n, v));
         if (o.container.level < 1 || o.container.level > 9) fail_usage("%s: '%s' is not 1 to 9", n, v);
     },
     "how hard the compressor looks for matches: 1 to 9 (default 6)"},
    {"--data", nullptr, [](PackOptions& o, const char*, const char*) { o.container.data = true; },
     "the input is any file, taken as it is (with --pack or --compact)"},
    {"--unpack", nullptr, [](PackOptions& o, const char*, const char*) { o.container.unpack = true; },
     "the input is a container: write what it holds; or a compact image: write its full form"},
};

// Prints the help to stdout when it was asked for and to stderr when no input was named. The
// option lines come from the table; -h and --version are handled outside it and so are written out
// by hand.
void usage(std::FILE* out) {
    std::fputs("usage: t01pack [options] INPUT.o [MORE.o LIB.a ...] [-o OUTPUT.t01]\n"
               "       t01pack --raw [options] CODE.bin -o OUTPUT.t01\n"
               "       t01pack --dump IMAGE.t01\n"
               "       t01pack --data --pack METHOD [options] FILE -o OUTPUT\n"
               "       t01pack --unpack CONTAINER -o OUTPUT\n"
               "options:\n",
               out);
    for (const OptionDef& s : option_table) {
        // Name and value share one column of 18 characters. A longer pair, such as
        // "--change-points POLICY" with 22, is not cut but pushes its help text to the right.
        std::string head = std::string(s.name) + (s.value ? std::string(" ") + s.value : "");
        std::fprintf(out, "  %-18s  %s\n", head.c_str(), s.help);
    }
    std::fputs("  -h, --help          this text\n"
               "  --version           the version\n",
               out);
}

// Reads the arguments from left to right, with options and inputs in any mixture, then checks how
// they combine and fills in the output name. The combinations are checked after the loop so that
// the order of the options does not matter to them.
PackOptions parse_options(int argc, char** argv) {
    PackOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // This ends the run at once, so arguments after it are not looked at.
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            pack_exit(0);
        }
        if (arg == "--version") {
            std::printf("t01pack %s\n", t01::toolchain_version);
            pack_exit(0);
        }
        // A lone "-" is too short for an option and is taken as an input name.
        if (arg.size() > 1 && arg[0] == '-') {
            const OptionDef* def = nullptr;
            for (const OptionDef& s : option_table)
                if (arg == s.name) def = &s;
            if (!def) fail_usage("unknown option '%s' (see t01pack --help)", argv[i]);
            const char* value = nullptr;
            if (def->value) {
                // The next argument is the value whatever it looks like: `-o --map` names an
                // output file "--map".
                if (i + 1 >= argc) fail_usage("%s needs %s", def->name, def->value);
                value = argv[++i];
            }
            def->apply(o, def->name, value);
            continue;
        }
        o.inputs.push_back(argv[i]);
    }
    // From here on there is at least one input, which `front` below relies on.
    if (o.inputs.empty()) {
        usage(stderr);
        pack_exit(status_usage);
    }
    o.input = o.inputs.front();
    // Only linking reads the whole list. The other modes use `input` alone and would pass over
    // further names in silence.
    if (o.inputs.size() > 1 && (o.dump || o.raw || o.container.data || o.container.unpack))
        fail_usage("more than one input ('%s' and '%s')", o.inputs[0].c_str(), o.inputs[1].c_str());
    // This must come before the default name is made below, or the output would no longer be empty
    // and the test could not fire.
    if ((o.container.data || o.container.unpack) && o.output.empty())
        fail_usage("%s needs -o OUTPUT", o.container.unpack ? "--unpack" : "--data");
    // A map lists linked sections and symbols, and none of these modes links anything.
    if (o.map && (o.raw || o.dump || o.container.data || o.container.unpack))
        fail_usage("--map needs an object to link");
    // A method of 0 counts as no --pack.
    if (o.container.data && o.container.method == 0 && !o.container.compact)
        fail_usage("--data needs --pack or --compact");
    if (o.output.empty() && !o.dump) {
        std::string base = o.input;
        std::size_t dot = base.find_last_of('.');
        std::size_t slash = base.find_last_of('/');
        // The dot must come after the last slash to be cut: "src/a.o" gives "src/a.t01", while
        // "out.d/prog" keeps its directory and gives "out.d/prog.t01".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
        o.output = base + ".t01";
    }
    return o;
}

// Zeros that cost the image fewer bytes than this go without a note.
constexpr std::size_t stored_zeros_note = 8192;

// The simple form holds code only, entered at its first byte.
void check_simple(const PackOptions& o, const LinkedProgram& p) {
    const char* in = o.input.c_str();
    // The simple image is built from the code bytes alone, so data, relocations or a later entry
    // point would be lost if they were not refused here.
    if (!p.data.empty()) fail("%s: the simple form has no data (%zu bytes of data sections)", in, p.data.size());
    if (!p.code_relocs.empty())
        fail("%s: the simple form has no relocations (code offset 0x%x holds an absolute address)", in,
             p.code_relocs.front().offset);
    if (p.entry != 0)
        fail("%s: the simple form starts at the first code byte, but %s is at code offset 0x%x", in,
             p.entry_name.c_str(), p.entry);
}

// Sorts the inputs by their contents, not by their file names. Objects keep the order of the
// command line; archives go in a list of their own, so their position among the objects has no
// effect.
LinkedProgram link_inputs(const PackOptions& o) {
    std::vector<ObjectFile> objects;
    std::vector<Archive> archives;
    for (const std::string& path : o.inputs) {
        std::vector<std::uint8_t> bytes = read_input(path);
        if (is_archive(bytes)) archives.push_back(read_archive(path, std::move(bytes)));
        else objects.push_back(read_object(path, std::move(bytes)));
    }
    // Members are taken for names that objects need, so with no object there is nothing to start
    // from.
    if (objects.empty()) fail("%s: only archives given; name at least one object", o.input.c_str());
    return link_objects(std::move(objects), archives, o.link);
}

// The zeros at the end of the data cost an image a twentieth of their
// size (image_writer.h): more than a few KiB of that, and the compact
// form, which keeps them in a few bytes, is worth a note.
void note_stored_zeros(const PackOptions& o, const LinkedProgram& p) {
    const ZeroTail tail = zero_tail(p.data);
    const std::size_t cost = zero_tail_cost(tail);
    // At a twentieth of their size, zeros pass the limit of 8192 bytes at about 160 KiB (163840 /
    // 20). The other tests skip the simple form, which has no data, and outputs that are already
    // compact or in a container.
    if (cost <= stored_zeros_note || o.image.simple || o.container.compact || o.container.method != 0) return;
    std::fprintf(stderr,
                 "t01pack: %s: %zu zero bytes at the end of the data (.bss, common symbols) take %zu bytes "
                 "of the image; --compact keeps them in a few bytes\n",
                 o.output.c_str(), tail.zeros, cost);
}

// The image as built, before any container or compact form is applied.
struct BuiltImage {
    std::vector<std::uint8_t> image;
    std::string map;  // with --map
};

// Takes one of three ways: raw input goes straight to the simple image with no link, linked code
// goes there after check_simple, and anything else becomes a full image with its data and
// relocations.
BuiltImage build_image(const PackOptions& o) {
    if (o.raw) return {simple_image(read_input(o.input), o.image), {}};
    LinkedProgram program = link_inputs(o);
    note_stored_zeros(o, program);
    std::string map;
    // The simple form's call prefix puts the linked code 2 bytes in.
    if (o.map) map = map_text(program, o.image.simple && o.image.prefix ? 2 : 0);
    if (o.image.simple) {
        check_simple(o, program);
        return {simple_image(program.code, o.image), std::move(map)};
    }
    return {directive_image(program, o.image), std::move(map)};
}

}  // namespace

// The whole run. When it builds an image, the result is complete in memory before the first file
// is written, so a fault in reading, linking or packing leaves an earlier output as it was.
int run(int argc, char** argv) {
    output::ignore_file_size_signal();
    PackOptions o = parse_options(argc, argv);
    // A dump writes to stdout only, and its output name may be empty, so it leaves before the path
    // checks.
    if (o.dump) {
        std::vector<std::uint8_t> image = read_input(o.input);
        dump_image(image, o.input, stdout);
        return 0;
    }
    // The default name can hit the input itself: "a.t01" without -o gives "a.t01" again. The check
    // comes before any work is done.
    for (const std::string& input : o.inputs) check_output_is_not_input(o.output, input);
    if (o.container.unpack) {
        unpack_file(o.input, o.output);
        return 0;
    }
    const std::string map_path = o.output + ".map";
    // The map's name is derived from the output's and needs a check of its own: with `-o a`, an
    // input called "a.map" would be overwritten.
    if (o.map)
        for (const std::string& input : o.inputs) check_output_is_not_input(map_path, input);
    // With --data the bytes of the input stand in for the image and the map stays empty.
    BuiltImage built = o.container.data ? BuiltImage{read_input(o.input), {}} : build_image(o);
    const std::vector<std::uint8_t> packed = apply_container_options(std::move(built.image), o.container, o.input);
    // The map first and the image last: a run cut between the two renames
    // (only a power loss or SIGKILL can) leaves the old image, which is
    // what runs.
    std::vector<OutputBytes> outputs;
    // The entries point into `built.map` and `packed` without owning them, so both must live
    // unchanged until the files are written. Only `built.image` was moved from above; the map is
    // still whole.
    if (o.map) outputs.push_back({map_path, reinterpret_cast<const std::uint8_t*>(built.map.data()), built.map.size()});
    outputs.push_back({o.output, packed.data(), packed.size()});
    write_output_files(outputs);
    return 0;
}

}  // namespace pack

// The result of `run` leaves through pack_exit, the same way out that --help and a missing input
// take.
int main(int argc, char** argv) { pack::pack_exit(pack::run(argc, argv)); }
