/* t01.h -- C applications for the t01 runtime.
 *
 * An application built with t01cc (or the CMake package's
 * t01_add_application) starts in the kit's start-up object, which calls
 *
 *     int main(int argc, char **argv)
 *
 * and ends the program with main's return value as its status (its low
 * 8 bits). argv[0] is the application's name as the runtime gives it (the
 * app file's name without its folder), argv[1] to argv[argc - 1] are its
 * arguments as typed, and argv[argc] is 0. The runtime's option table
 * decides which arguments those are; see T01_OPTIONS below.
 *
 * Every runtime service has a function here, for what the C library (the
 * standard headers beside this one) does not cover: colours, the cursor,
 * keys, the option table. The text functions write 7-bit characters: the
 * runtime drops bit 7 and shows the codes 16 to 31 as "0" to "9" and "A"
 * to "F" (docs/api-reference.md says why); printf and the rest of stdio
 * write every byte as it is. The C library's buffer of standard output
 * goes out before each of these functions that writes, waits or may end
 * the run.
 */
#ifndef T01_H
#define T01_H

#ifdef __cplusplus
extern "C" {
#endif

typedef __SIZE_TYPE__ t01_size_t;

/* ---- what compilers call on their own (the C library's) */
void *memcpy(void *dest, const void *src, t01_size_t n);
void *memmove(void *dest, const void *src, t01_size_t n);
void *memset(void *dest, int c, t01_size_t n);
int memcmp(const void *a, const void *b, t01_size_t n);
t01_size_t strlen(const char *s);

/* The runtime's launch record, saved by the start-up: assembler code of
 * an application loads ESI from it before `call *(%esi)` (with the macros
 * of t01api.inc: movl t01_launch, %esi), since C code keeps ESI for
 * itself. */
extern void *t01_launch;

/* ---- program end (service 4) */
__attribute__((noreturn)) void t01_exit(int status);

/* ---- text output (service 5) */
void t01_write(const char *text, int length); /* length bytes; nothing for 0 or less */
void t01_puts(const char *text);              /* the text and a newline */
void t01_print(const char *text);             /* the text alone */
void t01_putc(int c);

/* ---- the option table (service 6, definition)
 *
 * Without a table of its own an application gets the runtime's default
 * table, and argv holds every argument except these:
 *   - "-usage" prints "usage>NAME   - legacy-mode -" and ends with status 0;
 *   - "-t01run-lc" and "-t01run-noadc" set runtime options and are hidden;
 *   - an argument with a single ':' ("key:value", "x:") is taken for a
 *     named option and left out, and so is one that begins with ':';
 *     "a::b" is kept as typed;
 *   - an empty argument is left out.
 * An application that declares its own table, once, at file scope:
 *
 *     T01_OPTIONS(0,                        first entry taking bare arguments
 *         T01_IN(0),                        entry 0: in:FILE or the first word, required
 *         {"file", T01_ARGS, "", T01_OPTIONAL | T01_REPEAT}, entry 1: the other words
 *         {"n", T01_NUMBER, "\001=count", T01_OPTIONAL},    entry 2: n:EXPR
 *         {"v", T01_SWITCH, " (verbose)", T01_OPTIONAL | T01_BREAK});
 *
 * has it defined by the start-up before anything reads the command line;
 * its arguments are then read with the t01_arg_ functions by entry index.
 * argv then holds the arguments that the table copies into the command line
 * (those without a name) when the table has a repeatable entry of type
 * T01_ARGS, and only argv[0] otherwise. The first argument of T01_OPTIONS is
 * the index of the first entry that takes arguments without a name, or
 * T01_NO_POSITIONAL. Names have 1 to 31 bytes, usage texts at most 63, with
 * "\001" for the entry's name and "\002" for "file"; a table has at most 64
 * entries. T01_BREAK breaks the usage text's line behind the entry.
 */
enum { T01_FILE = 0, T01_NUMBER = 1, T01_SWITCH = 2, T01_TEXT = 3, T01_ARGS = 0xfe, T01_CMDLINE = 0xff };
enum { T01_OPTIONAL = 1, T01_REPEAT = 2, T01_BREAK = 4 };
#define T01_NO_POSITIONAL (-1)

struct t01_option {
    const char *name;
    int type;
    const char *usage;
    int flags;
};

struct t01_options {
    int first_positional;
    int count;
    const struct t01_option *entries;
};

extern const struct t01_options t01_options; /* defined by T01_OPTIONS, or not at all */

#define T01_IN(flags) {"in", T01_FILE, "\001put-\002", (flags)}
#define T01_OUT(flags) {"out", T01_FILE, "\001put-\002", (flags)}
#define T01_OPTIONS(first, ...)                                                       \
    static const struct t01_option t01__entries[] = {__VA_ARGS__};                    \
    const struct t01_options t01_options = {                                          \
        (first), (int)(sizeof t01__entries / sizeof t01__entries[0]), t01__entries}

/* ---- command-line queries (service 6; extension service 1)
 *
 * `entry` is an index into the table; `k` picks the k-th argument of a
 * repeatable entry (from 0) and is ignored for the others. The functions
 * answer 1 when the argument is there and 0 when not, or a length (-1:
 * not there). A text longer than size - 1 bytes ends the run with the
 * runtime's message.
 */
__attribute__((noreturn)) void t01_usage(void);  /* the usage text, then status 1 */
int t01_arg_count(int entry);
void t01_arg_print(int entry, int k);            /* name:value */
void t01_arg_print_value(int entry, int k);      /* value */
int t01_arg_switch(int entry, int k);
int t01_arg_number(int entry, int k, int *value); /* *value unchanged when not there */
int t01_arg_text(int entry, int k, char *buffer, int size); /* text, args, cmdline entries */
int t01_arg_file(int entry, int k, int mode, int slot);     /* opens it into the slot */
int t01_cmdline(char *buffer, int size);         /* the command line; its length */

/* ---- files (extension services 2, 3, 4): slots 4 to 63 */
enum { T01_READ = 0, T01_WRITE = 3 };
void t01_fopen(const char *name, int slot, int mode); /* a failed open ends the run */
void t01_fclose(int slot);
int t01_fread(int slot, void *buffer, int length);        /* bytes read; -1: free slot */
int t01_fwrite(int slot, const void *buffer, int length); /* bytes written; -1: free slot */

/* ---- containers, jumps, memory (extension services 7, 8, 9) */
int t01_packed_size(const void *data);               /* decoded size, or -1: no container */
int t01_unpack(const void *src, int length, void *dest); /* 0, or -1 */
int t01_convert_jumps(int to_absolute, void *block, int length, int base, int offset, int limit);
void *t01_malloc(int size); /* zeroed, never freed; too much ends the run */
void t01_nop(void);

/* ---- waiting, keys, console, time (extension services 10 to 13) */
void t01_sleep(int amount, int exponent); /* amount * 2^(exponent - 32) seconds */
void t01_sleep_ms(int ms);
int t01_key(void);      /* waits; 8, 9, 13 or 32..126 */
int t01_key_poll(void); /* 0 when no key is waiting */
void t01_locate(int x, int y);
void t01_color(int fg, int bg); /* 0..15; docs/api-reference.md shows them */
void t01_cls(void);
void t01_console_check(int width, int height);
unsigned t01_time(void); /* seconds since 1970, the low 32 bits */

enum {
    T01_BLACK, T01_BLUE, T01_GREEN, T01_CYAN, T01_RED, T01_MAGENTA, T01_YELLOW, T01_WHITE,
    T01_GREY, T01_DARK_BLUE, T01_DARK_GREEN, T01_DARK_CYAN, T01_DARK_RED, T01_DARK_MAGENTA,
    T01_DARK_YELLOW, T01_LIGHT_GREY
};
enum { T01_KEY_BACKSPACE = 8, T01_KEY_TAB = 9, T01_KEY_ENTER = 13 };

/* ---- runtime extensions (extension services 0x100 and up)
 *
 * Services of this runtime beyond the runtime's service set, which the C
 * library is built on; a runtime without them ends the run at the first
 * call ("c_api: junk_error i=N"). Where one can fail it answers the
 * negated code of the failure, -T01_RTX_E...
 */
enum {
    T01_RTX_ENOENT = 1, T01_RTX_EACCES, T01_RTX_EISDIR, T01_RTX_EMFILE, T01_RTX_EIO, T01_RTX_EBADF,
    T01_RTX_EINVAL, T01_RTX_ESPIPE, T01_RTX_ENOSPC, T01_RTX_ENOTDIR, T01_RTX_ENAMETOOLONG, T01_RTX_EPIPE
};
enum { T01_CLOCK_MONOTONIC = 0, T01_CLOCK_CALENDAR = 1, T01_CLOCK_PROCESS = 2 };
unsigned t01_rtx_query(int word); /* bit i: extension 0x100 + 32 * word + i is there */
int t01_rtx_write(int stream, const void *bytes, int length); /* 1 or 2, bytes unchanged; the count */
int t01_rtx_read(void *buffer, int length);  /* standard input; waits for a byte, 0 at its end */
int t01_rtx_isatty(int stream);              /* 1 when stream 0, 1 or 2 is a terminal */
void *t01_rtx_alloc(int size);               /* as t01_malloc, or 0 when there is none */
long long t01_rtx_clock(int clock);          /* microseconds; -1 for no such clock */
void t01_rtx_console_size(int *columns, int *rows); /* 80 x 24 when it is no terminal */
enum { T01_OPEN_READ = 0, T01_OPEN_WRITE = 3, T01_OPEN_APPEND = 4 };
int t01_rtx_open(const char *name, int mode);       /* into the lowest free slot: the slot */
int t01_rtx_seek(int slot, int offset, int whence); /* whence 0, 1, 2 as SEEK_SET, _CUR, _END */

#ifdef __cplusplus
}
#endif

#endif
