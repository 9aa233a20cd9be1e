// The kernel's Landlock interface as the confinement uses it: the UAPI
// header's names where it has them, and ours for what came after it.
//
// The installed <linux/landlock.h> may be older than the kernel the runtime
// meets: it can stop at the file-system rights of the second level. The
// rest is defined here once, with the value the kernel gives it; each is
// probed at run time (landlock.h), so a kernel that lacks one refuses it
// and the run goes on without it.
#pragma once

#include <cstdint>
#include <linux/landlock.h>

namespace t01 {

// The ruleset's attributes as the kernel reads them, the newest first grown
// at the end: a kernel that knows only the first field takes the larger
// record as long as the fields it does not know are 0.
struct LandlockRulesetAttr {
    std::uint64_t handled_access_fs;
    std::uint64_t handled_access_net;  // level 4 on
    std::uint64_t scoped;              // level 6 on
};

// The system calls (the same number on i386 and x86-64).
inline constexpr long landlock_create_ruleset_call = 444;
inline constexpr long landlock_add_rule_call = 445;
inline constexpr long landlock_restrict_self_call = 446;

// File-system rights beyond the header's.
inline constexpr std::uint64_t landlock_fs_truncate = 1ull << 14;      // level 3: truncate(2), O_TRUNC
inline constexpr std::uint64_t landlock_fs_ioctl_dev = 1ull << 15;     // level 5: ioctl on device files
inline constexpr std::uint64_t landlock_fs_resolve_unix = 1ull << 16;  // after level 7: connect to a named unix socket

// Network rights (handled_access_net). No rule grants any, so each one
// handled is denied to every port.
inline constexpr std::uint64_t landlock_net_bind_tcp = 1ull << 0;          // level 4
inline constexpr std::uint64_t landlock_net_connect_tcp = 1ull << 1;       // level 4
inline constexpr std::uint64_t landlock_net_bind_udp = 1ull << 2;          // after level 7
inline constexpr std::uint64_t landlock_net_connect_send_udp = 1ull << 3;  // after level 7: connect, sendto

// Scopes (scoped): what the domain may not reach outside itself.
inline constexpr std::uint64_t landlock_scope_abstract_unix_socket = 1ull << 0;  // level 6
inline constexpr std::uint64_t landlock_scope_signal = 1ull << 1;                // level 6

}  // namespace t01
