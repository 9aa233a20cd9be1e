#include "runtime/trap_report.h"

#include <array>
#include <csignal>
#include <cstdint>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <ucontext.h>
#include <unistd.h>

#include "runtime/confine/syscall_names.h"
#include "runtime/debug/call_record.h"
#include "runtime/debug/places.h"
#include "runtime/debug/report_line.h"
#include "runtime/fault_report.h"
#include "runtime/services/signal_end.h"

namespace t01 {

namespace {

// si_code of a signal the seccomp filter sent (SYS_SECCOMP of the kernel's
// <asm-generic/siginfo.h>, which cannot be included beside <csignal>).
constexpr int sys_seccomp = 1;

// The instruction that makes a call, int 0x80 (or sysenter, syscall), is
// two bytes; the kernel reports the address behind it.
constexpr std::uint32_t call_instruction_size = 2;

// The kernel's vDSO, through whose entry the C library makes its calls:
// it pushes ECX, EDX and EBP, so the caller's return address is the fourth
// word from the stack pointer at the call.
struct Vdso {
    std::uint32_t start;
    std::uint32_t size;
};
Vdso vdso{};
constexpr std::uint32_t vdso_return_word = 3;

Vdso find_vdso() {
    const auto base = static_cast<std::uintptr_t>(getauxval(AT_SYSINFO_EHDR));
    if (base == 0) return {};
    const auto* header = reinterpret_cast<const Elf32_Ehdr*>(base);
    const auto* segments = reinterpret_cast<const Elf32_Phdr*>(base + header->e_phoff);
    std::uint32_t end = 0;
    for (int i = 0; i < header->e_phnum; ++i)
        if (segments[i].p_type == PT_LOAD && segments[i].p_vaddr + segments[i].p_memsz > end)
            end = segments[i].p_vaddr + segments[i].p_memsz;
    return {static_cast<std::uint32_t>(base), end};
}

// The executable segments of t01run and of the libraries it runs with (the
// sanitizer build's), noted when the handler is installed: a call made
// there is t01run's own.
struct CodeRange {
    std::uint32_t start;
    std::uint32_t size;
};
std::array<CodeRange, 32> runtime_code;
std::size_t runtime_code_count = 0;

int note_code(dl_phdr_info* info, std::size_t, void*) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const Elf32_Phdr& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
        const std::uint32_t start = info->dlpi_addr + segment.p_vaddr;
        if (start - vdso.start < vdso.size || runtime_code_count == runtime_code.size()) continue;
        runtime_code[runtime_code_count++] = {start, segment.p_memsz};
    }
    return 0;
}

bool in_runtime_code(std::uint32_t address) {
    for (std::size_t i = 0; i < runtime_code_count; ++i)
        if (address - runtime_code[i].start < runtime_code[i].size) return true;
    return false;
}

std::uint32_t address_of(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

void on_trap(int sig, siginfo_t* info, void* context) {
    // SIGSYS from elsewhere ends the run like any other ending signal.
    if (info->si_code != sys_seccomp) end_by_signal(sig);
    const mcontext_t& m = static_cast<const ucontext_t*>(context)->uc_mcontext;
    const std::uint32_t behind = address_of(info->si_call_addr);
    std::uint32_t at = behind - call_instruction_size;
    if (behind - vdso.start < vdso.size) {
        const auto* stack = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(m.gregs[REG_ESP]));
        at = stack[vdso_return_word];
    }
    // Code the application put elsewhere (in memory from junk_malloc) is
    // the application's too.
    const bool runtime = !is_place(at) && in_runtime_code(at);
    const bool serving = runtime && current_call.serving != 0;

    ReportLine line;
    report_start(line);
    put(line, runtime ? "t01run: confined: t01run's own code made system call "
                      : "t01run: confined: the application made system call ");
    put_decimal(line, static_cast<std::uint32_t>(info->si_syscall));
    put(line, " (");
    const char* name = syscall_name(info->si_syscall);
    put(line, name != nullptr ? name : "unknown");
    put(line, ") at ");
    put_place(line, at);
    if (serving) {
        put(line, " while serving ");
        put(line, current_call.service != nullptr ? current_call.service : "a call");
        put(line, " called from ");
        put_place(line, current_call.site);
    }
    write_line(line, STDERR_FILENO);
    report_last_call(line, "the trap");

    end_by_signal(sig);
}

}  // namespace

void install_trap_report() {
    vdso = find_vdso();
    dl_iterate_phdr(note_code, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = on_trap;
    sigfillset(&sa.sa_mask);  // no other end cuts the report short
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(SIGSYS, &sa, nullptr);
}

}  // namespace t01
