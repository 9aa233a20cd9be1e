/*
 * Turns a fault signal into a report on standard error, then ends the run by that same signal. The
 * handler sorts the interrupted instruction pointer into application code, a jump to where no code
 * is, or t01run's own code, and that choice decides the wording and which registers are shown. It
 * relies on state filled in beforehand: debug_areas for places, current_call for the call being
 * served or last made, and service_state for the last character put out. One ReportLine is reused
 * for line after line.
 */
#include "runtime/fault_report.h"

#include <csignal>
#include <cstdint>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include "runtime/debug/call_record.h"
#include "runtime/debug/call_site.h"
#include "runtime/debug/places.h"
#include "runtime/debug/report_line.h"
#include "runtime/debug/signal_stack.h"
#include "runtime/services/service_state.h"
#include "runtime/services/signal_end.h"

namespace t01 {

namespace {

struct Named {
    int value;
    const char* name;
};

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};

constexpr Named signal_names[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"}, {SIGTRAP, "SIGTRAP"},
};

// si_code values by signal (those below 1 are the same for every signal).
struct CodeName {
    // 0 matches every signal. The signal has to be part of the key because the positive codes
    // overlap: SEGV_MAPERR, BUS_ADRALN and FPE_INTDIV are all 1.
    int sig;
    int code;
    const char* name;
};
constexpr CodeName code_names[] = {
    {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR"}, {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR"},
    {SIGBUS, BUS_ADRALN, "BUS_ADRALN"},    {SIGBUS, BUS_ADRERR, "BUS_ADRERR"},
    {SIGBUS, BUS_OBJERR, "BUS_OBJERR"},    {SIGILL, ILL_ILLOPC, "ILL_ILLOPC"},
    {SIGILL, ILL_ILLOPN, "ILL_ILLOPN"},    {SIGILL, ILL_ILLADR, "ILL_ILLADR"},
    {SIGILL, ILL_ILLTRP, "ILL_ILLTRP"},    {SIGILL, ILL_PRVOPC, "ILL_PRVOPC"},
    {SIGILL, ILL_PRVREG, "ILL_PRVREG"},    {SIGILL, ILL_COPROC, "ILL_COPROC"},
    {SIGILL, ILL_BADSTK, "ILL_BADSTK"},    {SIGFPE, FPE_INTDIV, "FPE_INTDIV"},
    {SIGFPE, FPE_INTOVF, "FPE_INTOVF"},    {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV"},
    {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF"},    {SIGFPE, FPE_FLTUND, "FPE_FLTUND"},
    {SIGFPE, FPE_FLTRES, "FPE_FLTRES"},    {SIGFPE, FPE_FLTINV, "FPE_FLTINV"},
    {SIGFPE, FPE_FLTSUB, "FPE_FLTSUB"},    {SIGTRAP, TRAP_BRKPT, "TRAP_BRKPT"},
    {SIGTRAP, TRAP_TRACE, "TRAP_TRACE"},   {0, SI_USER, "SI_USER"},
    {0, SI_KERNEL, "SI_KERNEL"},           {0, SI_TKILL, "SI_TKILL"},
    {0, SI_QUEUE, "SI_QUEUE"},
};

const char* signal_name(int sig) {
    for (const Named& n : signal_names)
        if (n.value == sig) return n.name;
    return "signal";
}

// Gives null for a code outside the table, and the report then leaves out the parentheses.
const char* code_name(int sig, int code) {
    for (const CodeName& c : code_names)
        if ((c.sig == sig || c.sig == 0) && c.code == code) return c.name;
    return nullptr;
}

std::uint32_t address_of(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// A fault address in a guard page says what ran into it.
const char* guard_note(std::uint32_t address) {
    const DebugAreas& a = debug_areas;
    if (a.page_size == 0) return nullptr;
    // Unsigned wrap-around makes one comparison test both ends. With guest 0x10000 and pages of
    // 0x1000, address 0xfff8 gives 7 and matches, 0xefff gives 0x1000 and does not, and 0x10000
    // itself wraps to 0xffffffff and does not.
    if (a.guest - address - 1 < a.page_size) return "the guard page below the stack: a stack overflow";
    if (address - (a.code + a.code_size) < a.page_size) return "the guard page behind the code area";
    return nullptr;
}

constexpr const char* register_names[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};

void put_register(ReportLine& line, const char* name, std::uint32_t value) {
    put(line, "t01run:   ");
    put(line, name);
    put_char(line, ' ');
    put_hex8(line, value);
    if (is_place(value)) {
        put(line, " = ");
        put_place(line, value);
    }
    write_line(line, STDERR_FILENO);
}

// Whether standard output and standard error reach the same file or
// terminal (fstat is async-signal-safe).
bool output_shared() {
    struct stat out {}, err {};
    // Device and inode together identify a file, so "2>&1" compares equal. If either descriptor is
    // closed, fstat fails and the answer is false.
    return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 && out.st_dev == err.st_dev &&
           out.st_ino == err.st_ino;
}

void on_fault(int sig, siginfo_t* info, void* context) {
    const mcontext_t& m = static_cast<const ucontext_t*>(context)->uc_mcontext;
    const std::uint32_t eip = static_cast<std::uint32_t>(m.gregs[REG_EIP]);
    const bool in_application = is_place(eip);
    // A fault inside the application's areas is reported as the application's own, even if the
    // call record is still marked as serving.
    const bool serving = current_call.serving != 0 && !in_application;
    // Fetching the instruction itself faulted, outside the application's
    // areas: no code is there (t01run's own code, the exit stub among it,
    // would have been fetched), so the application jumped there.
    const bool wild = sig == SIGSEGV && address_of(info->si_addr) == eip && !in_application && !serving;
    // The order of register_names, which differs from the order of the saved context; both loops
    // below index names and values by the same r.
    constexpr int order[8] = {REG_EAX, REG_ECX, REG_EDX, REG_EBX, REG_ESP, REG_EBP, REG_ESI, REG_EDI};
    FaultRegisters at_fault{};
    for (int r = 0; r < 8; ++r) at_fault.reg[r] = static_cast<std::uint32_t>(m.gregs[order[r]]);
    ReportLine line;
    report_start(line);

    put(line, "t01run: ");
    put(line, signal_name(sig));
    if (const char* code = code_name(sig, info->si_code)) {
        put(line, " (");
        put(line, code);
        put_char(line, ')');
    }
    // Only these two signals carry a memory address worth showing in si_addr; for SIGILL and
    // SIGFPE it is the instruction, which the next line gives anyway.
    if (sig == SIGSEGV || sig == SIGBUS) {
        const std::uint32_t address = address_of(info->si_addr);
        put(line, " at address ");
        put_place(line, address);
        if (const char* note = guard_note(address)) {
            put(line, ", ");
            put(line, note);
        }
    }
    write_line(line, STDERR_FILENO);

    put(line, "t01run: at ");
    put_place(line, eip);
    if (in_application) {
        put(line, ", in the application's code");
    } else if (wild) {
        put(line, ", outside all code: the application jumped there");
        // Needs the registers as they were at the fault; 0 means no call was found, and the line
        // then ends without a site.
        if (const std::uint32_t site = calling_site(at_fault, eip); site != 0) {
            put(line, ", called from ");
            put_place(line, site);
        }
    } else {
        put(line, ", in t01run's own code");
        if (serving) {
            put(line, " while serving ");
            put(line, current_call.service != nullptr ? current_call.service : "a call");
            put(line, " called from ");
            put_place(line, current_call.site);
        }
    }
    write_line(line, STDERR_FILENO);

    // While serving, the registers at the fault belong to t01run's code and say little about the
    // application, so the frame saved at the call is shown instead. Without a frame, or outside a
    // call, the interrupted registers are used.
    if (serving && current_call.regs != nullptr) {
        put(line, "t01run: the caller's registers at the call:");
        write_line(line, STDERR_FILENO);
        for (int r = 0; r < 8; ++r) put_register(line, register_names[r], current_call.regs->word[saved_word_of(r)]);
        // The API entry keeps the caller's flags in the word below the frame.
        put_register(line, "eflags", *reinterpret_cast<const std::uint32_t*>(reinterpret_cast<std::uintptr_t>(current_call.regs) - 4));
    } else {
        for (int r = 0; r < 8; ++r) put_register(line, register_names[r], at_fault.reg[r]);
        put_register(line, "eflags", static_cast<std::uint32_t>(m.gregs[REG_EFL]));
    }

    report_last_call(line, "the fault");

    // Must stay last, since it ends the run.
    end_by_signal(sig);
}

}  // namespace

void report_start(ReportLine& line) {
    // Text output flushes every call, so an unfinished line of the
    // application's is out; where the report follows it, it starts anew.
    const std::uint8_t last = service_state.last_char;
    // A last character of 0 or a line end needs no break. With the outputs apart, a line end on
    // standard error could not finish the line on standard output, so none is written. The line is
    // still empty here, so only the line end goes out.
    if (last != 0 && last != '\n' && output_shared()) write_line(line, STDERR_FILENO);
}

void report_last_call(ReportLine& line, const char* what) {
    if (current_call.service == nullptr) {
        put(line, "t01run: no API call before ");
        put(line, what);
    } else {
        put(line, "t01run: last API call: ");
        put(line, current_call.service);
        put(line, " from ");
        put_place(line, current_call.site);
    }
    write_line(line, STDERR_FILENO);
}

void install_fault_report() {
    // Comes before the handlers, which ask for this stack through SA_ONSTACK. Without it, a stack
    // overflow would leave no room for the handler's frame and the process would die with no
    // report.
    signal_stack_install();
    for (int sig : fault_signals) {
        struct sigaction sa {};
        sa.sa_sigaction = on_fault;
        // The fault signals themselves are blocked too, so a second fault inside the handler kills
        // the process by default action rather than starting another report.
        sigfillset(&sa.sa_mask);  // no other end cuts the report short
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace t01
