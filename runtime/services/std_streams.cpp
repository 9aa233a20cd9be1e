// rtx_write, rtx_read and rtx_isatty: the standard streams as byte
// streams, for the application's C library.
//
// Output goes out unchanged, every byte as it is (func5 carries 7-bit
// characters), to standard output (1) or to standard error (2). Standard
// output is the console: what the runtime's own stream holds goes first,
// so text, console operations and these bytes arrive in the order of the
// calls, and the last byte is the console's last character, as func5
// keeps it. Standard error is apart from the console and changes nothing
// of it.
//
// Input is what standard input has: a read waits for at least one byte
// and takes what is there up to the length, 0 at the end. A terminal is
// read in its own (line) mode: when the keyboard services had switched it
// to key mode, it is switched back first, and they switch again at their
// next key.
//
//   rtx_write   stream length result buffer   bytes written, or -error
//   rtx_read    stream length result buffer   bytes read (0: the end), or -error
//   rtx_isatty  stream result                 1 a terminal, 0 not
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "runtime/api/guest_access.h"
#include "runtime/api/operands.h"
#include "runtime/services/read_bound.h"
#include "runtime/services/runtime_extensions.h"
#include "runtime/services/services.h"
#include "runtime/services/terminal.h"

namespace t01 {

namespace {

// The operands the three share: the stream, and for a transfer its length
// and buffer, with the result register between them.
struct Transfer {
    std::uint32_t stream;
    std::int32_t length;
    std::int32_t result_register;
    std::uint32_t buffer;
};

Transfer read_transfer(ApiStream& api) {
    Transfer t{};
    t.stream = read_number(api);
    t.length = static_cast<std::int32_t>(read_number(api));
    t.result_register = static_cast<std::int32_t>(read_number(api));
    t.buffer = read_pointer(api);
    return t;
}

std::int32_t write_all(int fd, const std::uint8_t* bytes, std::int32_t length) {
    std::int32_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, bytes + done, static_cast<std::size_t>(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? done : rtx_failure(errno);
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

}  // namespace

void rtx_write(ApiStream& api, ServiceState& state) {
    const Transfer t = read_transfer(api);
    std::int32_t result;
    if (t.stream != STDOUT_FILENO && t.stream != STDERR_FILENO) {
        result = rtx_failure(RtxError::bad_stream);
    } else if (t.length < 0) {
        result = rtx_failure(RtxError::invalid);
    } else {
        const std::uint8_t* bytes = guest_bytes(t.buffer);
        std::fflush(stdout);
        result = write_all(static_cast<int>(t.stream), bytes, t.length);
        if (t.stream == STDOUT_FILENO && result > 0) state.last_char = bytes[result - 1];
    }
    store_result(api, t.result_register, static_cast<std::uint32_t>(result));
}

void rtx_read(ApiStream& api, ServiceState&) {
    const Transfer t = read_transfer(api);
    std::int32_t result;
    if (t.stream != STDIN_FILENO) {
        result = rtx_failure(RtxError::bad_stream);
    } else if (t.length < 0) {
        result = rtx_failure(RtxError::invalid);
    } else {
        terminal_restore();
        // What was written before a read is on the screen when the read waits.
        std::fflush(stdout);
        ssize_t n;
        do {
            std::uint8_t* const buffer = memory_at(t.buffer);
            n = ::read(STDIN_FILENO, buffer, read_bound(buffer, static_cast<std::size_t>(t.length), STDIN_FILENO));
        } while (n < 0 && errno == EINTR);
        result = n < 0 ? rtx_failure(errno) : static_cast<std::int32_t>(n);
    }
    store_result(api, t.result_register, static_cast<std::uint32_t>(result));
}

void rtx_isatty(ApiStream& api, ServiceState&) {
    const std::uint32_t stream = read_number(api);
    const auto result_register = static_cast<std::int32_t>(read_number(api));
    const bool terminal = stream <= STDERR_FILENO && isatty(static_cast<int>(stream)) == 1;
    store_result(api, result_register, terminal ? 1u : 0u);
}

}  // namespace t01
