// Fuzz target: t01pack's object reader, and what t01pack does with an
// object it accepts.
//
// The input is an ELF32 object (the seeds are real ones from `as --32`).
// read_object takes it apart and link_object lays it out; every fault they
// find ends the case through t01pack's exit. An object they accept becomes
// a directive-form image (and a simple-form one when the program allows),
// and that image must then be what the runtime reads back: --dump walks it
// without a fault, and the runtime's loader, run on it in memory, places
// exactly the linked code and data, the relocated words plus their bases,
// and answers the linked entry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "packer/elf_reader.h"
#include "tests/support/exit_trap.h"
#include "packer/image_dump.h"
#include "packer/image_writer.h"
#include "runtime/launch/records.h"
#include "packer/link.h"
#include "runtime/loader/load_sections.h"
#include "runtime/loader/work_areas.h"

namespace {

constexpr std::uint32_t code_size = t01::code_buffer_size;
constexpr std::uint32_t guest_size = t01::guest_memory_size;

std::FILE* null_out() {
    static std::FILE* f = std::fopen("/dev/null", "w");
    return f;
}

std::uint32_t address_of(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// What the loader must have placed: the linked bytes, each relocated word
// plus its base.
std::vector<std::uint8_t> expected(const std::vector<std::uint8_t>& bytes,
                                   const std::vector<pack::RelocatedWord>& words, std::uint32_t code_base,
                                   std::uint32_t data_base) {
    std::vector<std::uint8_t> out = bytes;
    for (const pack::RelocatedWord& r : words) {
        std::uint32_t v;
        std::memcpy(&v, out.data() + r.offset, 4);
        v += r.base == pack::base_code ? code_base : data_base;
        std::memcpy(out.data() + r.offset, &v, 4);
    }
    return out;
}

void load_back(const std::vector<std::uint8_t>& image, const pack::LinkedProgram& p, bool simple) {
    static std::unique_ptr<std::uint8_t[]> code(new std::uint8_t[code_size]);
    static std::unique_ptr<std::uint8_t[]> guest(new std::uint8_t[guest_size]);

    const int dumped = t01test::exit_status_of([&] { pack::dump_image(image, "fuzz.t01", null_out()); });
    if (dumped != -1) std::abort();

    t01::NibbleStream stream;
    const std::uint8_t* end = image.data() + image.size();
    t01::nibble_start(stream, image.data() + 2, end);
    t01::LaunchRecord record{};
    bool newline_at_exit = true;
    const t01::LoadTarget target{code.get(), code_size, guest.get(), guest_size};
    std::uint32_t entry = 0;
    const int loaded = t01test::exit_status_of(
        [&] { entry = t01::load_sections(stream, end, target, record, newline_at_exit); });
    if (loaded != -1 || entry != (simple ? 0 : p.entry)) std::abort();

    const std::uint8_t* data = guest.get() + t01::guest_data;
    const std::vector<std::uint8_t> want_code =
        expected(p.code, p.code_relocs, address_of(code.get()), address_of(data));
    if (std::memcmp(code.get(), want_code.data(), want_code.size()) != 0) std::abort();
    if (code[want_code.size()] != 0xc3) std::abort();
    if (simple) return;
    const std::vector<std::uint8_t> want_data =
        expected(p.data, p.data_relocs, address_of(code.get()), address_of(data));
    if (!want_data.empty() && std::memcmp(data, want_data.data(), want_data.size()) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    pack::LinkedProgram program;
    const int status = t01test::exit_status_of([&] {
        pack::ObjectFile object = pack::read_object("fuzz.o", std::move(bytes));
        program = pack::link_object(object, pack::LinkOptions{});
    });
    if (status != -1) return 0;

    pack::ImageOptions options;
    std::vector<std::uint8_t> image;
    if (t01test::exit_status_of([&] { image = pack::directive_image(program, options); }) == -1)
        load_back(image, program, false);

    if (program.data.empty() && program.code_relocs.empty() && program.entry == 0) {
        if (t01test::exit_status_of([&] { image = pack::simple_image(program.code, options); }) == -1)
            load_back(image, program, true);
    }
    return 0;
}
