/*
 * Walks the archive's member headers front to back and sorts what it meets: the symbol index and
 * the long-name table are remembered, every other member goes into `members`. The symbol index is
 * resolved only after the walk, since it refers to members by header offset and those offsets are
 * all known only then. Failed checks end in fail(), and the code after each one counts on it not
 * returning.
 */
#include "packer/archive_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "packer/pack_exit.h"

namespace pack {

namespace {

// Less one for the NUL that ends the string literal, so 8 bytes are compared.
constexpr std::size_t magic_size = sizeof archive_magic - 1;
constexpr std::size_t header_size = 60;
// Field offsets and widths in a member header.
constexpr std::size_t name_width = 16;
constexpr std::size_t size_at = 48;
constexpr std::size_t size_width = 10;
constexpr std::size_t end_at = 58;

// Most significant byte first: 00 00 01 2C gives 300.
std::uint32_t load_be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::string field(const std::uint8_t* p, std::size_t width) {
    std::string s(reinterpret_cast<const char*>(p), width);
    // In a field of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased and the result is empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The long name at `offset` of the "//" member: up to its "/\n".
std::string long_name(const Archive& a, const ArchiveMember& names, std::uint32_t offset) {
    if (offset >= names.size) fail("%s: member name at offset %u outside the name table", a.path.c_str(), offset);
    const char* begin = reinterpret_cast<const char*>(a.bytes.data() + names.data_offset);
    const char* end = begin + names.size;
    const char* p = begin + offset;
    // Without a newline `stop` is the table's end, so the last name may go unterminated.
    const char* stop = std::find(p, end, '\n');
    std::string s(p, stop);
    if (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

void read_index(Archive& a, const ArchiveMember& index, const std::vector<std::uint32_t>& offsets) {
    const char* path = a.path.c_str();
    const std::uint8_t* p = a.bytes.data() + index.data_offset;
    if (index.size < 4) fail("%s: symbol index too small", path);
    const std::uint32_t count = load_be32(p);
    // Dividing the space instead of multiplying the count keeps a huge count from overflowing: a
    // 20-byte member has room for at most (20 - 4) / 4 = 4 offsets.
    if (count > (index.size - 4) / 4) fail("%s: symbol index of %u entries runs off its member", path, count);
    const std::uint8_t* names = p + 4 + 4 * std::size_t{count};
    const std::uint8_t* end = p + index.size;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = load_be32(p + 4 + 4 * std::size_t{i});
        // The names have no offsets of their own. Each starts behind the NUL of the one before, so
        // they can only be read in order, in step with the member offsets.
        const std::uint8_t* stop = std::find(names, end, std::uint8_t{0});
        if (stop == end) fail("%s: symbol index name %u runs off its member", path, i);
        auto member = std::find(offsets.begin(), offsets.end(), at);
        if (member == offsets.end())
            fail("%s: symbol index names a member at offset %u, where none starts", path, at);
        // `offsets` and `members` grow together in read_archive, so a position in one is the index
        // in the other.
        a.index.push_back({std::string(names, stop), static_cast<std::uint32_t>(member - offsets.begin())});
        names = stop + 1;
    }
}

}  // namespace

bool is_archive(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= magic_size && std::memcmp(bytes.data(), archive_magic, magic_size) == 0;
}

Archive read_archive(std::string path, std::vector<std::uint8_t> bytes) {
    Archive a{std::move(path), std::move(bytes), {}, {}};
    const char* p = a.path.c_str();
    if (!is_archive(a.bytes)) fail("%s: not an archive", p);
    ArchiveMember index{}, names{};
    bool have_index = false, have_names = false;
    std::vector<std::uint32_t> offsets;  // of each object member's header
    std::size_t at = magic_size;
    while (at < a.bytes.size()) {
        if (a.bytes.size() - at < header_size) fail("%s: member header at offset %zu runs off the file", p, at);
        const std::uint8_t* h = a.bytes.data() + at;
        if (h[end_at] != '`' || h[end_at + 1] != '\n') fail("%s: no member header at offset %zu", p, at);
        const std::string size_text = field(h + size_at, size_width);
        if (size_text.empty() || size_text.find_first_not_of("0123456789") != std::string::npos)
            fail("%s: member at offset %zu has no size", p, at);
        const unsigned long long size = std::strtoull(size_text.c_str(), nullptr, 10);
        // The header check above keeps this subtraction from wrapping.
        if (size > a.bytes.size() - at - header_size)
            fail("%s: member at offset %zu runs off the file (%llu bytes)", p, at, size);
        ArchiveMember m{field(h, name_width), static_cast<std::uint32_t>(at),
                        static_cast<std::uint32_t>(at + header_size), static_cast<std::uint32_t>(size)};
        if (m.name == "/") {
            index = m;
            have_index = true;
        } else if (m.name == "//") {
            names = m;
            have_names = true;
        } else {
            // A slash and digits only, such as "/12", is a reference into the name table; "/" and
            // "//" were taken out above.
            if (m.name.size() > 1 && m.name[0] == '/' &&
                m.name.find_first_not_of("0123456789", 1) == std::string::npos) {
                // The table has to come before the first member that refers to it, as names are
                // resolved during the walk.
                if (!have_names) fail("%s: member '%s' without a name table", p, m.name.c_str());
                m.name = long_name(a, names, static_cast<std::uint32_t>(std::strtoul(m.name.c_str() + 1, nullptr, 10)));
            } else if (!m.name.empty() && m.name.back() == '/') {
                m.name.pop_back();
            }
            offsets.push_back(m.offset);
            a.members.push_back(std::move(m));
        }
        // An odd size is followed by one pad byte: 5 bytes of content advance by 60 + 5 + 1 = 66.
        // If the last pad byte is absent, `at` ends one past the file and the loop still stops.
        at += header_size + static_cast<std::size_t>(size) + static_cast<std::size_t>(size & 1);
    }
    // Without an index the linker would not know which member to take.
    if (!have_index) fail("%s: archive without a symbol index (make it with 'ar rcs' or run ranlib)", p);
    read_index(a, index, offsets);
    return a;
}

// Returns a copy, independent of the archive. `member` must be a valid index into `members`, as
// those in the symbol index are.
std::vector<std::uint8_t> member_bytes(const Archive& a, std::uint32_t member) {
    const ArchiveMember& m = a.members[member];
    const std::uint8_t* begin = a.bytes.data() + m.data_offset;
    return {begin, begin + m.size};
}

}  // namespace pack
