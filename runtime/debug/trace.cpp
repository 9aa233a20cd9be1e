#include "runtime/debug/trace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/debug/call_record.h"
#include "runtime/debug/places.h"
#include "runtime/debug/report_line.h"
#include "runtime/end/process_end.h"

namespace t01 {

bool trace_on = false;

namespace {

int trace_fd = STDERR_FILENO;

// The service whose line is due when it returns (or when the program ends
// or a fatal message comes first).
struct PendingService {
    bool due = false;
    TracedService service{};
    const ReadLog* reads = nullptr;
    const SavedRegisters* regs = nullptr;  // the caller's frame, which the service may write
    std::uint32_t first_read = 0;          // its own reads start here in the log
    SavedRegisters before{};
};
PendingService pending;

constexpr std::size_t text_cut = 60;
constexpr const char* register_names[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};

void say(const char* what, const char* path, int error) {
    ReportLine line;
    put(line, "t01run: ");
    put(line, what);
    put(line, path);
    if (error != 0) {
        put(line, ": ");
        put(line, std::strerror(error));
    }
    put(line, "; no trace");
    write_line(line, STDERR_FILENO);
}

// A trace that cannot be written stops, with one word; the application's
// run and its status go on unchanged.
void emit(ReportLine& line) {
    if (write_line(line, trace_fd)) return;
    const int error = errno;
    trace_on = false;
    pending.due = false;
    if (trace_fd != STDERR_FILENO) say("cannot write the trace file", "", error);
}

// Numbers in decimal, with the hex beside it from 10 on; values that lie
// in the work areas as places; the top of the range as negative numbers.
void put_value(ReportLine& line, std::uint32_t v) {
    if (is_place(v)) return put_place(line, v);
    if (v >= 0xffff0000u) return put_signed(line, static_cast<std::int32_t>(v));
    put_decimal(line, v);
    if (v < 10) return;
    put(line, " (");
    put_hex(line, v);
    put_char(line, ')');
}

void put_quoted_char(ReportLine& line, std::uint8_t c) {
    if (c == '"' || c == '\\') {
        put_char(line, '\\');
        put_char(line, static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7f) {
        put_char(line, static_cast<char>(c));
    } else {
        put(line, "\\x");
        put_char(line, "0123456789abcdef"[c >> 4]);
        put_char(line, "0123456789abcdef"[c & 15]);
    }
}

// The zero-terminated text at a pointer, when it lies in the work areas
// (the trace reads nothing else), cut at text_cut bytes.
void put_text_at(ReportLine& line, std::uint32_t address) {
    if (!is_place(address)) return;
    const DebugAreas& a = debug_areas;
    const std::uint32_t area_end = address - a.code < a.code_size ? a.code + a.code_size : a.guest + a.guest_size;
    const auto* p = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(address));
    put(line, " \"");
    std::size_t i = 0;
    for (; i < text_cut && address + i < area_end && p[i] != 0; ++i) put_quoted_char(line, p[i]);
    put_char(line, '"');
    if (i == text_cut && address + i < area_end && p[i] != 0) put(line, "...");
}

// The characters of "text*": the values read from `from` on (block ends
// and the like, negative, are not characters).
void put_text_values(ReportLine& line, const ReadLog& reads, std::uint32_t from, std::uint32_t to) {
    put_char(line, '"');
    std::size_t shown = 0;
    bool cut = false;
    for (std::uint32_t i = from; i < to; ++i) {
        const std::uint32_t v = reads.values[std::min(i, read_log_size - 1)];
        if (v >= 0x80000000u) continue;
        if (shown == text_cut || i >= read_log_size - 1) {
            cut = true;
            break;
        }
        put_quoted_char(line, static_cast<std::uint8_t>(v));
        ++shown;
    }
    put_char(line, '"');
    if (cut) put(line, "...");
}

void put_operands(ReportLine& line, const char* names, const ReadLog& reads, std::uint32_t from) {
    const std::uint32_t to = reads.count;
    const char* n = names;
    for (std::uint32_t i = from; i < to; ++i) {
        while (*n == ' ') ++n;
        const char* name_end = n;
        while (*name_end != '\0' && *name_end != ' ') ++name_end;
        const std::size_t length = static_cast<std::size_t>(name_end - n);
        const bool is_text_pointer = length > 1 && n[length - 1] == '$';
        const bool is_text_rest = length == 5 && std::memcmp(n, "text*", 5) == 0;
        put_char(line, ' ');
        if (is_text_rest) {
            put(line, "text=");
            put_text_values(line, reads, i, to);
            return;
        }
        if (length > 0) {
            put(line, n, is_text_pointer ? length - 1 : length);
            put_char(line, '=');
        }
        if (i >= read_log_size - 1) {
            put(line, "...");
            return;
        }
        const std::uint32_t v = reads.values[i];
        put_value(line, v);
        if (is_text_pointer) put_text_at(line, v);
        n = name_end;
    }
}

void put_call_head(ReportLine& line, const TracedService& s) {
    put(line, "t01run: ");
    put_place(line, current_call.site);
    put_char(line, ' ');
    put(line, s.name);
    put(line, " [");
    if (s.extension >= 0) put_hex(line, s.number);
    else put_decimal(line, s.number);
    if (s.extension >= 0) {
        put_char(line, ' ');
        put_decimal(line, static_cast<std::uint32_t>(s.extension));
    }
    put(line, "]:");
}

// The pending service's line, with `ending` ("-> end", "-> fatal") when it
// did not return.
void emit_pending(const char* ending) {
    if (!pending.due) return;
    pending.due = false;
    ReportLine line;
    put_call_head(line, pending.service);
    put_operands(line, pending.service.operands, *pending.reads, pending.first_read);
    if (ending != nullptr) {
        put(line, " -> ");
        put(line, ending);
    } else {
        bool first = true;
        for (int r = 0; r < 8; ++r) {
            if (r == 4) continue;  // a written ESP does not reach the caller
            const std::uint32_t after = pending.regs->word[saved_word_of(r)];
            if (after == pending.before.word[saved_word_of(r)]) continue;
            put(line, first ? " -> " : " ");
            first = false;
            put(line, register_names[r]);
            put_char(line, '=');
            put_value(line, after);
        }
    }
    emit(line);
}

// Before a fatal message (end/process_end.h's hook): the pending service's
// line, or a line of its own when no service is running.
void announce_fatal() {
    if (!trace_on) return;
    const bool in_service = pending.due;
    emit_pending("fatal");
    if (in_service) return;
    ReportLine line;
    put(line, "t01run: fatal");
    if (current_call.serving) {
        put(line, " in the call from ");
        put_place(line, current_call.site);
    }
    emit(line);
}

}  // namespace

void trace_start(int app_fd) {
    const char* file = std::getenv("T01RUN_TRACE_FILE");
    const char* flag = std::getenv("T01RUN_TRACE");
    if (file != nullptr && file[0] == '\0') file = nullptr;
    if (file == nullptr && (flag == nullptr || flag[0] == '\0' || std::strcmp(flag, "0") == 0)) return;
    if (file != nullptr) {
        // Opening truncates: the app file itself must not be the trace.
        struct stat app {}, out {};
        if (fstat(app_fd, &app) == 0 && stat(file, &out) == 0 && app.st_dev == out.st_dev &&
            app.st_ino == out.st_ino) {
            say("the trace file is the app file: ", file, 0);
            return;
        }
        const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            say("cannot open the trace file ", file, errno);
            return;
        }
        trace_fd = fd;
    }
    trace_on = true;
    before_fatal_message = announce_fatal;
}

void trace_image(const char* app_path, const char* form, std::uint32_t entry) {
    if (!trace_on) return;
    const DebugAreas& a = debug_areas;
    ReportLine line;
    put(line, "t01run: trace of ");
    put(line, app_path);
    put(line, " (");
    put(line, form);
    put(line, "), code ");
    put_hex(line, a.code);
    put(line, " size ");
    put_hex(line, a.code_size);
    put(line, ", data ");
    put_hex(line, a.guest + a.data);
    put(line, " size ");
    put_hex(line, a.guest_size - a.data);
    put(line, ", entry ");
    put_place(line, a.code + entry);
    emit(line);
}

void trace_line(ReportLine& line) {
    if (trace_on) emit(line);
}

int trace_file_descriptor() { return trace_on && trace_fd != STDERR_FILENO ? trace_fd : -1; }

void trace_service_begin(const TracedService& service, const ReadLog& reads, const SavedRegisters& regs) {
    pending.due = true;
    pending.service = service;
    pending.reads = &reads;
    pending.regs = &regs;
    pending.first_read = reads.count;
    pending.before = regs;
}

void trace_service_done() { emit_pending(nullptr); }

void trace_end(int status) {
    if (!trace_on) return;
    emit_pending("end");
    ReportLine line;
    put(line, "t01run: end status ");
    put_signed(line, status);
    emit(line);
}

}  // namespace t01
