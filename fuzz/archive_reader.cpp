// Fuzz target: t01pack's archive reader, and the linker taking members of
// an archive it accepts.
//
// The input is a Unix archive (the seeds are the kit's libt01.a and the
// packer tests' liblink.a, as `ar rcs` writes them). read_archive takes it
// apart; every member it lists must lie inside the archive and every entry
// of its symbol index must name a member. Then the members that read as
// objects are linked: the first as the program, the archive searched for
// what it needs. Every fault ends the case through t01pack's exit.
#include <cstdlib>
#include <vector>

#include "packer/archive_reader.h"
#include "packer/elf_reader.h"
#include "tests/support/exit_trap.h"
#include "packer/link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pack::Archive archive;
    const int read = t01test::exit_status_of(
        [&] { archive = pack::read_archive("fuzz.a", std::vector<std::uint8_t>(data, data + size)); });
    if (read != -1) return 0;
    for (const pack::ArchiveMember& m : archive.members)
        if (m.data_offset > size || m.size > size - m.data_offset) std::abort();
    for (const pack::ArchiveSymbol& s : archive.index)
        if (s.member >= archive.members.size()) std::abort();

    // A few members are enough to reach the linker's search; all of a
    // large archive would only slow the case down.
    constexpr std::size_t members_tried = 4;
    for (std::uint32_t i = 0; i < archive.members.size() && i < members_tried; ++i) {
        pack::ObjectFile object;
        if (t01test::exit_status_of([&] { object = pack::read_object("member.o", pack::member_bytes(archive, i)); }) != -1)
            continue;
        t01test::exit_status_of([&] { pack::link_objects({object}, {archive}, pack::LinkOptions{}); });
        break;
    }
    return 0;
}
