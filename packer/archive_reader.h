// Reading a static library: a Unix archive as `ar rcs` writes it.
//
// The archive is the magic "!<arch>\n" and members one after the other,
// each a 60-byte text header (name, dates, mode, decimal size, "`\n") and
// its bytes, padded to an even offset. Three kinds of member matter:
//   "/"    the symbol index: a big-endian count, that many big-endian
//          member offsets and as many NUL-terminated symbol names, each
//          name defined by the member at its offset;
//   "//"   the long names, which members named "/N" refer to by offset;
//   else   an object, named "name/".
// The linker takes members by the index alone, so a member is read as an
// object only when it defines a symbol that is needed. Every size and
// offset is checked against the archive's bytes where it is read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pack {

inline constexpr char archive_magic[] = "!<arch>\n";

struct ArchiveMember {
    std::string name;           // as in "lib.a(name.o)" for messages
    std::uint32_t offset;       // of its header in the archive
    std::uint32_t data_offset;  // of its bytes
    std::uint32_t size;
};

struct ArchiveSymbol {
    std::string name;
    std::uint32_t member;  // index into `members`
};

struct Archive {
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::vector<ArchiveMember> members;  // objects only
    std::vector<ArchiveSymbol> index;    // in the index's order
};

// True when the bytes begin with the archive magic.
bool is_archive(std::span<const std::uint8_t> bytes);

// Takes the archive in `bytes` apart; `path` names it in messages.
Archive read_archive(std::string path, std::vector<std::uint8_t> bytes);

// The bytes of one member.
std::vector<std::uint8_t> member_bytes(const Archive& archive, std::uint32_t member);

}  // namespace pack
