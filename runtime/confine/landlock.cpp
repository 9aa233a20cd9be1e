#include "runtime/confine/landlock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "runtime/confine/kernel_cap.h"
#include "runtime/confine/landlock_abi.h"

namespace t01 {

namespace {

enum class Field : std::uint8_t { fs, net, scoped };

struct KnownRight {
    Field field;
    std::uint64_t bit;
    int level;  // the level that brought it
};

// Every right the runtime handles. The rights for named unix sockets and
// UDP came after level 7; they count from level 8 for the cap of a test
// build, and each is probed like the rest.
constexpr KnownRight known_rights[] = {
    {Field::fs, LANDLOCK_ACCESS_FS_EXECUTE, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_WRITE_FILE, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_READ_FILE, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_READ_DIR, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_REMOVE_DIR, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_REMOVE_FILE, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_MAKE_CHAR, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_MAKE_DIR, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_MAKE_REG, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_MAKE_SOCK, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_MAKE_FIFO, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_MAKE_BLOCK, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_MAKE_SYM, 1},
    {Field::fs, LANDLOCK_ACCESS_FS_REFER, 2},
    {Field::fs, landlock_fs_truncate, 3},
    {Field::net, landlock_net_bind_tcp, 4},
    {Field::net, landlock_net_connect_tcp, 4},
    {Field::fs, landlock_fs_ioctl_dev, 5},
    {Field::scoped, landlock_scope_abstract_unix_socket, 6},
    {Field::scoped, landlock_scope_signal, 6},
    {Field::fs, landlock_fs_resolve_unix, 8},
    {Field::net, landlock_net_bind_udp, 8},
    {Field::net, landlock_net_connect_send_udp, 8},
};

constexpr std::uint64_t read_rights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr std::uint64_t write_rights = read_rights | LANDLOCK_ACCESS_FS_WRITE_FILE | landlock_fs_truncate |
                                       LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_DIR |
                                       LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                                       LANDLOCK_ACCESS_FS_REFER;

int create_ruleset(const LandlockRulesetAttr* attr, std::size_t size, std::uint32_t flags) {
    return static_cast<int>(syscall(landlock_create_ruleset_call, attr, size, flags));
}

// Whether the kernel takes a ruleset that handles `bits` of `field` and
// nothing else (an older kernel refuses a bit or a field it does not know).
bool kernel_takes(Field field, std::uint64_t bits) {
    LandlockRulesetAttr attr{};
    (field == Field::fs ? attr.handled_access_fs : field == Field::net ? attr.handled_access_net : attr.scoped) = bits;
    const int fd = create_ruleset(&attr, sizeof attr, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::uint64_t& field_of(LandlockSupport& s, Field field) {
    return field == Field::fs ? s.fs : field == Field::net ? s.net : s.scoped;
}

// The rights of `field` the kernel takes. All of them together first: a
// kernel takes the set only when it takes each right in it, so one ruleset
// answers for all on a kernel that has them; otherwise each right alone.
// (Each probe costs about 2 us: every right alone took some 45 us of a
// confined start, 2027-01.)
std::uint64_t probe_field(Field field, int cap) {
    std::uint64_t known = 0;
    for (const KnownRight& right : known_rights)
        if (right.field == field && right.level <= cap) known |= right.bit;
    if (known == 0 || kernel_takes(field, known)) return known;
    std::uint64_t taken = 0;
    for (const KnownRight& right : known_rights)
        if ((known & right.bit) != 0 && kernel_takes(field, right.bit)) taken |= right.bit;
    return taken;
}

LandlockSupport probe() {
    const KernelCap cap = kernel_cap();
    const int version = create_ruleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    LandlockSupport s{std::min(version, cap.landlock_level), 0, 0, 0};
    if (s.level <= 0) return LandlockSupport{};
    for (const Field field : {Field::fs, Field::net, Field::scoped}) field_of(s, field) = probe_field(field, cap.landlock_level);
    // A level without a single file-system right is of no use here.
    if ((s.fs & read_rights) != read_rights) return LandlockSupport{};
    return s;
}

}  // namespace

const LandlockSupport& landlock_support() {
    static bool probed = false;
    static LandlockSupport support{};
    if (!probed) {
        support = probe();
        probed = true;
    }
    return support;
}

std::uint64_t landlock_rights(GrantKind kind, const LandlockSupport& support) {
    switch (kind) {
        case GrantKind::write_beneath:
            return write_rights & support.fs;
        case GrantKind::read_beneath:
            return read_rights & support.fs;
        case GrantKind::read_file:
            break;
    }
    return LANDLOCK_ACCESS_FS_READ_FILE & support.fs;
}

namespace {

bool add_rule(int ruleset, const char* path, std::uint64_t rights) {
    const int fd = open(path, O_PATH | O_CLOEXEC);
    landlock_path_beneath_attr rule{rights, fd};
    const bool ok = fd >= 0 && syscall(landlock_add_rule_call, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    const int error = errno;
    if (fd >= 0) close(fd);
    errno = error;
    return ok;
}

}  // namespace

bool landlock_restrict(std::span<const Grant> grants) {
    const LandlockSupport& support = landlock_support();
    const LandlockRulesetAttr attr{support.fs, support.net, support.scoped};
    const int ruleset = create_ruleset(&attr, sizeof attr, 0);
    if (ruleset < 0) return false;
    bool ok = true;
    for (const Grant& grant : grants)
        if (ok) ok = add_rule(ruleset, grant.path, landlock_rights(grant.kind, support));
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build's runtime reads the process's own map to find a
    // stack it meets for the first time (a signal handler's).
    if (ok) ok = add_rule(ruleset, "/proc/self/maps", LANDLOCK_ACCESS_FS_READ_FILE);
#endif
    ok = ok && syscall(landlock_restrict_self_call, ruleset, 0) == 0;
    const int error = errno;
    close(ruleset);
    errno = error;
    return ok;
}

}  // namespace t01
