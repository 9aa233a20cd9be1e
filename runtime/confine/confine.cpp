#include "runtime/confine/confine.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

#include "runtime/confine/confine_options.h"
#include "runtime/confine/grants.h"
#include "runtime/confine/landlock.h"
#include "runtime/confine/seccomp_filter.h"
#include "runtime/debug/report_line.h"
#include "runtime/debug/symbol_map.h"
#include "runtime/debug/trace.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace t01 {

namespace {

[[noreturn]] void refuse(const char* step) {
    confine_refuse("-confine: the kernel refused %s: %s; the run is not started unconfined", step, std::strerror(errno));
}

// Closes every descriptor from 3 on but those in `keep` (-1 entries are
// none).
void close_others(std::array<int, 2> keep) {
    std::sort(keep.begin(), keep.end());
    unsigned from = 3;
    for (int fd : keep) {
        if (fd < static_cast<int>(from)) continue;
        if (static_cast<unsigned>(fd) > from) close_range(from, static_cast<unsigned>(fd) - 1, 0);
        from = static_cast<unsigned>(fd) + 1;
    }
    close_range(from, UINT_MAX, 0);
}

void put_grants(ReportLine& line, GrantKind kind, const char* what) {
    bool first = true;
    for (std::size_t i = 0; i < confinement.grant_count; ++i) {
        const Grant& g = confinement.grants[i];
        if (g.kind != kind) continue;
        put(line, first ? what : ", ");
        put(line, g.path);
        first = false;
    }
}

// The trace's second line: the run is confined, by what, granting what.
void trace_confinement() {
    if (!trace_on) return;
    ReportLine line;
    put(line, "t01run: confined by Landlock level ");
    put_decimal(line, static_cast<std::uint32_t>(landlock_support().level));
    put(line, " and seccomp:");
    put_grants(line, GrantKind::write_beneath, " write beneath ");
    put_grants(line, GrantKind::read_beneath, "; read beneath ");
    put_grants(line, GrantKind::read_file, "; read ");
    trace_line(line);
}

}  // namespace

void confine_enter(void (*install_trap_handler)()) {
    if (!confinement.on) return;
#if defined(__SANITIZE_ADDRESS__)
    // The leak check at the end would stop the process with a thread of
    // its own and ptrace, which the filter refuses: it runs now instead.
    __lsan_do_leak_check();
#endif
    close_others({trace_file_descriptor(), symbol_map_open()});
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) refuse("PR_SET_NO_NEW_PRIVS");
    if (!landlock_restrict({confinement.grants.data(), confinement.grant_count})) refuse("the Landlock rules");
    install_trap_handler();
    if (!seccomp_install(getpid())) refuse("the seccomp filter");
    trace_confinement();
}

}  // namespace t01
