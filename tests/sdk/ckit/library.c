/* The kit's library at work: what the compiler calls on its own (block
 * copies, a zeroed array of a few hundred KiB, 64-bit division from
 * libgcc) and the services without a terminal: files, memory, containers,
 * the command line, time, waiting, keys from standard input. Each check
 * prints "ok NAME" or "FAILED NAME"; the status is the number of failures. */
#include "t01.h"

static int failures;
static char zeros[256 * 1024];
struct pair { long long a, b; int c[40]; };

static void check(const char *name, int good) {
    t01_print(good ? "ok " : "FAILED ");
    t01_puts(name);
    failures += !good;
}

static int same(const char *a, const char *b) {
    return strlen(a) == strlen(b) && memcmp(a, b, strlen(a)) == 0;
}

int main(int argc, char **argv) {
    (void)argc;
    int untouched = 1;
    for (t01_size_t i = 0; i < sizeof zeros; ++i) untouched &= zeros[i] == 0;
    check("bss zeroed", untouched);
    memset(zeros, 7, sizeof zeros);
    check("memset", zeros[0] == 7 && zeros[sizeof zeros - 1] == 7);

    char buffer[16] = "abcdefghij";
    memmove(buffer + 2, buffer, 5);  /* up, overlapping */
    check("memmove up", same(buffer, "ababcdehij"));
    memmove(buffer, buffer + 3, 6);  /* down, overlapping */
    check("memmove down", same(buffer, "bcdehiehij"));
    check("memcmp", memcmp("abc", "abd", 3) < 0 && memcmp("abd", "abc", 3) > 0 && memcmp("x", "x", 1) == 0);
    check("strlen", strlen("") == 0 && strlen("four") == 4);

    struct pair p = {1, 2, {3}}, q;
    q = p;  /* a block copy gcc makes a memcpy call */
    check("struct copy", q.a == 1 && q.b == 2 && q.c[0] == 3 && q.c[39] == 0);

    volatile unsigned long long big = 0x123456789abcdefULL;
    volatile long long negative = -1000000000000LL;
    check("64-bit division", big / 1000 == 81985529216486ULL && big % 1000 == 895);
    check("signed 64-bit division", negative / 7 == -142857142857LL && negative % 7 == -1);

    char *block = t01_malloc(100000);
    check("malloc zeroed", block[0] == 0 && block[99999] == 0);
    check("no container", t01_packed_size(zeros) == -1);

    t01_fopen(argv[1], 5, T01_WRITE);
    check("fwrite", t01_fwrite(5, "written\n", 8) == 8);
    t01_fclose(5);
    t01_fopen(argv[1], 6, T01_READ);
    char back[32] = {0};
    check("fread", t01_fread(6, back, (int)sizeof back) == 8 && same(back, "written\n"));
    check("fread at the end", t01_fread(6, back, (int)sizeof back) == 0);
    t01_fclose(6);
    check("free slot", t01_fread(7, back, 4) == -1);

    char line[128];
    int length = t01_cmdline(line, (int)sizeof line);
    t01_size_t name = strlen(argv[0]);
    check("cmdline", length == (int)strlen(line) && memcmp(line, argv[0], name) == 0 && line[name] == ' ');

    unsigned before = t01_time();
    t01_sleep_ms(1);
    check("time", before > 1700000000u && t01_time() - before < 5);
    t01_locate(3, 4);  /* no terminal: nothing to see, nothing broken */
    t01_color(T01_WHITE, T01_DARK_BLUE);
    t01_cls();
    t01_console_check(80, 25);
    t01_nop();
    check("key from the input", t01_key() == 'k' && t01_key_poll() == T01_KEY_ENTER && t01_key_poll() == 0);
    return failures;
}
