// The API call trace: T01RUN_TRACE=1 writes one line per service that an
// API call runs to standard error, T01RUN_TRACE_FILE=PATH the same lines
// to PATH (created or truncated) instead.
//
//   t01run: trace of hello.t01 (plain), code 0xf7c00000 size 0x100000, ...
//   t01run: code+0xe (main+0xe) func5 [5]: mode=0 count=3 text="abc"
//   t01run: code+0x1b (main+0x1b) junk_malloc [0xffffff 8]: unused=0 size=4096 (0x1000) result=0 -> eax=data+0x100000
//   t01run: end status 0
//
// Off, the dispatcher tests one flag per call and nothing here runs (the
// parameter reader's log is kept either way, a store per read). On,
// it runs each service through trace_service_begin and trace_service_done:
// the values the service read are the call's read log (read_log.h), which
// the parameter reader fills, shown by the service's operand names; the
// registers the service wrote are what differs in the frame afterwards. A
// service that ends the program or a fatal report still gets its line,
// before the end line or the message (a fatal message announces itself
// through the hook of end/process_end.h, which trace_start sets).
#pragma once

#include <cstdint>

#include "runtime/debug/read_log.h"
#include "runtime/debug/report_line.h"
#include "runtime/launch/records.h"

namespace t01 {

// Read once per call by the dispatcher.
extern bool trace_on;

// What the trace shows of a service: its name, its number (and extension
// number, or -1), and its operand names in read order, separated by
// spaces; a name ending in '$' is a pointer to a zero-terminated text,
// shown quoted; "text*" takes every remaining value as a character. Values
// beyond the names are shown unnamed.
struct TracedService {
    const char* name;
    std::uint32_t number;
    std::int32_t extension;
    const char* operands;
};

// At start-up, once the app file is open as `app_fd`: switches the trace
// on from the environment. A trace file that cannot be opened, or that is
// the app file itself, is reported on standard error and leaves it off.
void trace_start(int app_fd);

// The first line: the image and where it runs.
void trace_image(const char* app_path, const char* form, std::uint32_t entry);

// A line of start-up's own after the first (what a confined run grants).
void trace_line(ReportLine& line);

// The trace file's descriptor, or -1 when the trace goes to standard error
// or nowhere.
int trace_file_descriptor();

// Around one service: `reads` is the call's read log and `regs` the
// caller's frame, both read again when the service is done.
void trace_service_begin(const TracedService& service, const ReadLog& reads, const SavedRegisters& regs);
void trace_service_done();

// Before the process ends with `status`.
void trace_end(int status);

}  // namespace t01
