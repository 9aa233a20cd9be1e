/* What runs before and around main: the option table, argv, the
 * constructors and destructors, the status.
 *
 * The runtime fixes its option table at the first read of the command line
 * (with its default table when none was defined), and a definition after
 * that only prints the usage text. So the application's own table, when it
 * declares one with T01_OPTIONS, is defined here first, written as the
 * parameter stream of a definition call; then argv is read through the
 * table's repeatable entry of type args (entry 1 of the default table):
 * k = 0 is the application's name, k = 1, 2, ... the arguments copied into
 * the command line, as typed. The query functions whose operands depend on
 * an entry's flags and type pick their form from the copy of the table
 * kept here.
 *
 * Then it is as in a hosted C implementation: the constructors run and
 * the destructors are registered to run at exit (after the functions
 * given to atexit, which run last to first). The start-up object calls
 * main and gives its value to exit, which runs them, flushes and closes
 * the C library's streams and ends the run with the status (_exit, in the
 * system layer).
 */
#include <stdlib.h>
#include <string.h>

#include "t01.h"

extern const struct t01_options t01_options __attribute__((weak));
char **t01__start(int *argc_out);
void __libc_init_array(void); /* newlib */
void __libc_fini_array(void);

/* calls.s: the forms of the queries, and a definition through EDI. */
void t01__print(int e);
void t01__print_k(int e, int k);
void t01__print_value(int e);
void t01__print_value_k(int e, int k);
int t01__switch_given(int e);
int t01__switch_given_k(int e, int k);
int t01__number(int e, int *value);
int t01__number_given(int e, int *value);
int t01__number_given_k(int e, int k, int *value);
int t01__text(int e, char *buffer, int size);
int t01__text_k(int e, int k, char *buffer, int size);
int t01__text_given(int e, char *buffer, int size);
int t01__text_given_k(int e, int k, char *buffer, int size);
int t01__file(int e, int mode, int slot);
int t01__file_given(int e, int mode, int slot);
int t01__file_given_k(int e, int k, int mode, int slot);
void t01__define(const unsigned char *stream);
void t01__sleep(int amount, int exponent);

enum { max_entries = 64, max_name = 31, max_usage = 63 };
enum { cmdline_size = 65536 }; /* the runtime's command line and its 0 byte */

/* The table as the runtime holds it, by entry: the default one until a
 * definition replaces it. */
static unsigned char entry_type[max_entries] = {T01_CMDLINE, T01_ARGS};
static unsigned char entry_flags[max_entries] = {0, T01_OPTIONAL | T01_REPEAT};
static int entry_count = 2;

/* ---- faults of the kit: one message on standard output, status 1 */

static void put_number(int v) {
    char digits[12];
    int n = 0;
    unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
    do digits[n++] = (char)('0' + u % 10); while (u /= 10);
    if (v < 0) digits[n++] = '-';
    while (n) t01_putc(digits[--n]);
}

__attribute__((noreturn)) static void entry_fault(const char *who, int e, const char *what) {
    t01_print(who);
    t01_print(": entry ");
    put_number(e);
    t01_puts(what);
    t01_exit(1);
}

/* ---- the definition's stream
 *
 * Nibbles, high nibble first. Raw bytes (names, usage texts) begin at the
 * first byte of which no nibble is written; the low half of a byte begun
 * before them is the next nibble written after them (`slot`). Numbers take
 * the shortest form that an ordinary read gives back unchanged: 0..5 one
 * nibble (6 alone is the register marker), 6..59 two (60..63 in two are
 * scaled), up to 495 three. */
struct stream {
    unsigned char *bytes;
    int pos;  /* the next whole byte */
    int half; /* the byte before pos waits for its low nibble */
    int slot; /* a byte before raw bytes waiting for its low nibble, or -1 */
};

static void nibble(struct stream *s, unsigned n) {
    if (s->slot >= 0) {
        s->bytes[s->slot] = (unsigned char)(s->bytes[s->slot] | n);
        s->slot = -1;
    } else if (s->half) {
        s->bytes[s->pos - 1] = (unsigned char)(s->bytes[s->pos - 1] | n);
        s->half = 0;
    } else {
        s->bytes[s->pos++] = (unsigned char)(n << 4);
        s->half = 1;
    }
}

static void number(struct stream *s, unsigned v, int avoid5) {
    if (v <= 5 && !(avoid5 && v == 5)) {
        nibble(s, v);
    } else if (v <= 59) {
        nibble(s, 8 | v >> 4);
        nibble(s, v & 15);
    } else {
        nibble(s, 0xc | v >> 8);
        nibble(s, v >> 4 & 15);
        nibble(s, v & 15);
    }
}

static void raw(struct stream *s, const char *text, int length) {
    if (s->half) {
        s->slot = s->pos - 1;
        s->half = 0;
    }
    memcpy(s->bytes + s->pos, text, (t01_size_t)length);
    s->pos += length;
}

/* Each entry needs at most 3 + 3 + 31 + 3 + 3 + 63 + 1 nibbles or bytes. */
enum { entry_room = 110, stream_tail = 16 };

static void define(const struct t01_options *table) {
    if (table->count < 0 || table->count > max_entries) {
        t01_puts("T01_OPTIONS: a table has at most 64 entries");
        t01_exit(1);
    }
    struct stream s = {t01_malloc(table->count * entry_room + stream_tail), 0, 0, -1};
    number(&s, 6, 0);
    nibble(&s, 5); /* the definition */
    if (table->first_positional < 0) nibble(&s, 5);
    else number(&s, (unsigned)table->first_positional, 1);
    for (int e = 0; e < table->count; ++e) {
        const struct t01_option *o = &table->entries[e];
        int name = o->name ? (int)strlen(o->name) : 0;
        int usage = o->usage ? (int)strlen(o->usage) : 0;
        if (name < 1 || name > max_name) entry_fault("T01_OPTIONS", e, ": a name has 1 to 31 bytes");
        if (usage + ((o->flags & T01_BREAK) != 0) > max_usage)
            entry_fault("T01_OPTIONS", e, ": a usage text has at most 63 bytes");
        number(&s, (unsigned)o->flags & 3, 0);
        number(&s, (unsigned)name - 1, 0);
        raw(&s, o->name, name);
        number(&s, (unsigned)o->type & 0xff, 0);
        number(&s, (unsigned)usage, 0);
        raw(&s, o->usage, usage);
        if (o->flags & T01_BREAK) number(&s, 7, 0);
        entry_type[e] = (unsigned char)o->type;
        entry_flags[e] = (unsigned char)(o->flags & 3);
    }
    number(&s, 4, 0);
    entry_count = table->count;
    /* The rest of the block is zero: the runtime reads ahead of the end. */
    t01__define(s.bytes);
}

/* ---- queries by the entry's flags */

static int flags_of(int e) {
    return e >= 0 && e < entry_count ? entry_flags[e] : 0;
}

/* Entries outside the table go to the runtime, which reports them. */
static void expect_type(const char *who, int e, int type, int other) {
    if (e < 0 || e >= entry_count) return;
    if (entry_type[e] != type && entry_type[e] != other) entry_fault(who, e, " has another type");
}

void t01_arg_print(int e, int k) {
    if (flags_of(e) & T01_REPEAT) t01__print_k(e, k);
    else t01__print(e);
}

void t01_arg_print_value(int e, int k) {
    if (flags_of(e) & T01_REPEAT) t01__print_value_k(e, k);
    else t01__print_value(e);
}

int t01_arg_switch(int e, int k) {
    expect_type("t01_arg_switch", e, T01_SWITCH, T01_SWITCH);
    int f = flags_of(e);
    if (f & T01_REPEAT) return t01__switch_given_k(e, k);
    if (f & T01_OPTIONAL) return t01__switch_given(e);
    return 1; /* a required entry: the parse ended the run without it */
}

int t01_arg_number(int e, int k, int *value) {
    expect_type("t01_arg_number", e, T01_NUMBER, T01_NUMBER);
    int f = flags_of(e);
    if (f & T01_REPEAT) return t01__number_given_k(e, k, value);
    if (f & T01_OPTIONAL) return t01__number_given(e, value);
    return t01__number(e, value);
}

int t01_arg_text(int e, int k, char *buffer, int size) {
    int f = flags_of(e);
    if (e >= 0 && e < entry_count && entry_type[e] == T01_CMDLINE)
        return f & T01_REPEAT ? t01__text_k(e, k, buffer, size) : t01__text(e, buffer, size);
    expect_type("t01_arg_text", e, T01_TEXT, T01_ARGS);
    int given = (f & 3) != 0 || (e >= 0 && e < entry_count && entry_type[e] == T01_ARGS);
    if (f & T01_REPEAT) return t01__text_given_k(e, k, buffer, size);
    return given ? t01__text_given(e, buffer, size) : t01__text(e, buffer, size);
}

int t01_arg_file(int e, int k, int mode, int slot) {
    expect_type("t01_arg_file", e, T01_FILE, T01_FILE);
    int f = flags_of(e);
    if (f & T01_REPEAT) return t01__file_given_k(e, k, mode, slot);
    if (f & T01_OPTIONAL) return t01__file_given(e, mode, slot);
    return t01__file(e, mode, slot);
}

void t01_sleep(int amount, int exponent) {
    t01__sleep(amount, exponent);
}

/* In 1/1024 s, which the runtime's rounding up turns back into ms; beyond
 * what that holds, in seconds taken upwards. */
void t01_sleep_ms(int ms) {
    if (ms < 0) ms = 0;
    if (ms <= 2097151) t01__sleep(ms * 1024 / 1000, 22);
    else t01__sleep(ms / 1000 + (ms % 1000 != 0), 32);
}

/* ---- argv and main */

static int args_entry(void) {
    for (int e = 0; e < entry_count; ++e)
        if (entry_type[e] == T01_ARGS) return e;
    return -1;
}

char **t01__start(int *argc_out) {
    if (&t01_options) define(&t01_options);
    const int e = args_entry();
    const int argc = e >= 0 && (entry_flags[e] & T01_REPEAT) ? t01_arg_count(e) : 1;
    char **argv = t01_malloc((argc + 1) * (int)sizeof(char *));
    /* The arguments, each with its 0 byte, are no longer than the command
     * line that holds them all. */
    char *text = t01_malloc(cmdline_size + 1);
    int room = cmdline_size + 1;
    for (int k = 0; k < argc; ++k) {
        int length;
        if (e >= 0) {
            length = t01_arg_text(e, k, text, room);
        } else {
            /* The name is where the command line begins. */
            length = t01_cmdline(text, room);
            for (int i = 0; i < length; ++i)
                if (text[i] == ' ') length = i;
        }
        if (length < 0) length = 0;
        text[length] = 0;
        argv[k] = text;
        text += length + 1;
        room -= length + 1;
    }
    argv[argc] = 0;
    atexit(__libc_fini_array);
    __libc_init_array();
    *argc_out = argc;
    return argv;
}
