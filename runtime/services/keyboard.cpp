// poll_key and junk_inkey: key presses from standard input.
//
// The accepted codes are 8 (Backspace; a terminal sends 127 for it, and
// both count), 9, 13 (Enter) and 32..126. A rejected byte reads as no key
// and takes along the escape sequence it starts (ESC [ parameters final,
// or ESC O and one byte: cursor and function keys), also when the rest of
// the sequence arrives a moment later.
//
// On a terminal a rejected key also takes every byte still waiting, so
// nothing typed along with a key the application cannot use reaches it.
// Otherwise (a pipe or a file, driven by a script) the bytes are the key
// presses: a line feed counts as Enter, a rejected byte goes alone or with
// its sequence and never takes the input behind it, and the end of the
// input means no key. Waiting for a key at the end of the input could
// never end, so it ends the process with a message instead.
//
// Waiting for a key polls every 10 ms, but only while nothing arrives: a
// poll that read and rejected input polls again at once, so a long run of
// bytes the application cannot get goes at the speed it is read, not one
// byte a wait.
#include <cerrno>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "runtime/api/operands.h"
#include "runtime/api/registers.h"
#include "runtime/end/process_end.h"
#include "runtime/services/services.h"
#include "runtime/services/terminal.h"

namespace t01 {

namespace {

constexpr int key_escape = 27;
constexpr int key_delete = 127;
constexpr int key_backspace = 8;
constexpr int key_enter = 13;
constexpr int key_line_feed = 10;

// junk_inkey's option: answer at once, or wait for a key.
constexpr std::int32_t inkey_poll = 2;
constexpr std::int32_t inkey_wait = 3;

// How long the rest of an escape sequence may take to arrive.
constexpr int sequence_wait_ms = 100;
// The wait between two polls while the application waits for a key.
constexpr long key_wait_ms = 10;

struct KeyInput {
    int pushed_back;  // a byte read ahead that belongs to the next key, or -1
    bool ended;       // the input is at its end (or broken): no more keys
};
KeyInput input{-1, false};

bool accepted(int c) { return (c >= 32 && c <= 126) || c == 8 || c == 9 || c == 13; }

// The next byte of standard input when one arrives within `wait_ms`
// milliseconds, or -1.
int next_byte(int wait_ms) {
    if (input.pushed_back >= 0) {
        int c = input.pushed_back;
        input.pushed_back = -1;
        return c;
    }
    if (input.ended) return -1;
    pollfd watch{STDIN_FILENO, POLLIN, 0};
    int ready;
    do {
        ready = poll(&watch, 1, wait_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return -1;
    if (watch.revents & POLLNVAL) {
        input.ended = true;
        return -1;
    }
    unsigned char c;
    ssize_t got;
    do {
        got = read(STDIN_FILENO, &c, 1);
    } while (got < 0 && errno == EINTR);
    if (got == 1) return c;
    if (got == 0 || errno != EAGAIN) input.ended = true;
    return -1;
}

enum class Sequence { none, escape, csi, ss3 };

// Where a sequence stands after byte `c`; false when `c` does not belong to
// it (it is then the next key's first byte).
bool sequence_step(Sequence& seq, int c) {
    switch (seq) {
        case Sequence::escape:
            seq = c == '[' ? Sequence::csi : c == 'O' ? Sequence::ss3 : Sequence::none;
            return seq != Sequence::none;
        case Sequence::csi:
            if (c >= 0x20 && c <= 0x3f) return true;  // parameters, intermediates
            seq = Sequence::none;
            return c >= 0x40 && c <= 0x7e;            // the final byte
        case Sequence::ss3:
            seq = Sequence::none;
            return c >= 0x40 && c <= 0x7e;
        case Sequence::none:
            break;
    }
    return false;
}

// Drops the rejected byte `c` with what goes along with it.
void drop_rejected(int c, bool terminal) {
    Sequence seq = c == key_escape ? Sequence::escape : Sequence::none;
    for (;;) {
        if (seq == Sequence::none && !terminal) return;
        const int next = next_byte(seq != Sequence::none ? sequence_wait_ms : 0);
        if (next < 0) return;
        if (sequence_step(seq, next)) continue;
        if (terminal) {
            // Everything waiting goes; an escape among it starts a sequence
            // whose late rest goes too.
            if (next == key_escape) seq = Sequence::escape;
            continue;
        }
        input.pushed_back = next;
        return;
    }
}

void wait_ms(long ms) {
    timespec left{0, ms * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

struct KeyPoll {
    int key;          // the accepted key, or 0
    bool took_input;  // a byte was read (and, without a key, rejected)
};

KeyPoll poll_once() {
    const bool terminal = input_is_terminal();
    if (terminal && !terminal_key_mode()) return {0, false};
    int c = next_byte(0);
    if (c < 0) return {0, false};
    if (c == key_delete) c = key_backspace;
    if (!terminal && c == key_line_feed) c = key_enter;
    if (accepted(c)) return {c, true};
    drop_rejected(c, terminal);
    return {0, true};
}

}  // namespace

int poll_key() { return poll_once().key; }

void junk_inkey(ApiStream& api, ServiceState& state) {
    const auto option = read_int(api);
    KeyPoll poll = poll_once();
    const std::uint32_t destination = getreg32idx(api);
    if (option != inkey_poll && option != inkey_wait)
        fatal_verbatim("c_api: junk_inkey: bad option (%d)\n", option);
    if (option == inkey_wait) {
        while (poll.key == 0) {
            if (input.ended && input.pushed_back < 0) {
                ensure_line_start(state);
                fatal_line("c_api: junk_inkey: end of input while waiting for a key");
            }
            if (!poll.took_input) wait_ms(key_wait_ms);
            poll = poll_once();
        }
    }
    write_reg32(api, destination, static_cast<std::uint32_t>(poll.key));
}

}  // namespace t01
