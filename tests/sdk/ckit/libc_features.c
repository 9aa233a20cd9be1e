/* Ordinary C against the standard headers: formatted output, strings,
 * numbers, sorting, memory, non-local jumps, mathematics, a file written
 * and read back, errno, constructors, atexit and destructors. The tests
 * build it with the kit and natively (gcc -m32, glibc) and compare the
 * outputs byte for byte; the file it writes is named by argv[1].
 */
#include <ctype.h>
#include <errno.h>
#include <inttypes.h>
#include <math.h>
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Filled by setjmp in main and used by nested to return there; it is valid only while main is
   still running. */
static jmp_buf jump;

/* Priorities decide the order, not the source: 101, then 200, then the constructor without a
   number. Destructors run the other way round, the one numbered 101 last. */
__attribute__((constructor(200))) static void second(void) { printf("constructor 200\n"); }
__attribute__((constructor(101))) static void first(void) { printf("constructor 101\n"); }
__attribute__((constructor)) static void plain(void) { printf("constructor\n"); }
__attribute__((destructor(101))) static void last_destroyed(void) { printf("destructor 101\n"); }
__attribute__((destructor)) static void first_destroyed(void) { printf("destructor\n"); }
static void at_exit_1(void) { printf("atexit 1\n"); }
static void at_exit_2(void) { printf("atexit 2\n"); }

static int by_value(const void *a, const void *b) {
    /* Subtracting the two comparisons gives -1, 0 or 1 and cannot overflow, as x - y could for
       distant values. */
    const int x = *(const int *)a, y = *(const int *)b;
    return (x > y) - (x < y);
}

static int nested(int depth) {
    /* Started at 0, the recursion gets here at depth 3 and jumps with 30, so none of the pending
       calls returns. */
    if (depth >= 3) longjmp(jump, depth * 10);
    return depth < 100 ? nested(depth + 1) : 0;
}

int main(int argc, char **argv) {
    /* Handlers run in reverse order of registration, so "atexit 2" is printed before "atexit 1". */
    atexit(at_exit_1);
    atexit(at_exit_2);
    printf("[%5.2f] [%lld] [%s] [%zu] [%jd] [%-6x|%06o] [%e] [%g] [%c%%]\n", 3.14159, -1234567890123LL, "text",
           sizeof(long long), (intmax_t)INT64_MIN, 0xbeefu, 8u, 12345.678, 0.0001, 'z');
    printf("[%" PRIu64 "] [%+d] [% d] [%.3s] [%*d] [%#x]\n", UINT64_MAX, 5, 7, "abcdef", 5, 42, 255u);

    char buffer[16];
    const char *tail = argc > 100 ? "" : "cut"; /* not known to the compiler: no warning of the cut */
    /* The full text has 18 characters, which is what snprintf returns; the buffer keeps the first
       15, "snprintf-12345-", and the terminating zero. */
    const int wanted = snprintf(buffer, sizeof buffer, "%s-%d-%s", "snprintf", 12345, tail);
    printf("snprintf %d [%s]\n", wanted, buffer);
    char *end;
    /* Leading blanks are skipped and parsing stops at the x, giving -42 with end at "xyz". */
    const long parsed = strtol("  -42xyz", &end, 10);
    printf("strtol %ld %ld %ld [%s] atoi %d strtoul %lu strtod %.4f\n", parsed, strtol("0x1f", 0, 0),
           strtol("777", 0, 8), end, atoi("99 bottles"), strtoul("4000000000", 0, 10), strtod("2.5e3", 0));

    int numbers[] = {42, -7, 19, 0, 1000, 3, 3, -100};
    const size_t count = sizeof numbers / sizeof numbers[0];
    qsort(numbers, count, sizeof numbers[0], by_value);
    for (size_t i = 0; i < count; ++i) printf("%d%c", numbers[i], i + 1 < count ? ' ' : '\n');
    /* 19 occurs once, so its index is certain: 5 in the sorted -100 -7 0 3 3 19 42 1000. The
       doubled 3 could be found at either place. */
    const int key = 19;
    const int *found = bsearch(&key, numbers, count, sizeof numbers[0], by_value);
    printf("bsearch %d\n", found ? (int)(found - numbers) : -1);

    char *text = malloc(8);
    strcpy(text, "grow");
    for (int i = 0; i < 5; ++i) {
        /* Twice the length plus one leaves room for one more character and the zero. Five rounds
           turn "grow" into "grow+++++", 9 characters. */
        text = realloc(text, strlen(text) * 2 + 1);
        strcat(text, text[0] == 'g' ? "+" : "-");
    }
    int *zeros = calloc(1000, sizeof *zeros);
    int sum = 0;
    for (int i = 0; i < 1000; ++i) sum += zeros[i];
    printf("%s %zu %d %s %s\n", text, strlen(text), sum, strchr(text, '+'), strstr("haystack", "st"));
    free(zeros);
    free(text);
    printf("strcmp %d %d %d toupper %c isdigit %d\n", strcmp("abc", "abd") < 0, strcmp("b", "a") > 0,
           strncmp("same", "sample", 3), toupper('q'), isdigit('7') != 0);
    char words[] = "one,two,,three";
    /* strtok writes zeros into words, so it must be an array, and it takes adjacent commas as one
       separator: no empty field appears. */
    for (char *w = strtok(words, ","); w; w = strtok(0, ",")) printf("<%s>", w);
    printf("\n");

    /* Returns 0 at first and 30 after the longjmp; the test for 0 keeps nested from being entered
       again. */
    const int jumped = setjmp(jump);
    if (jumped == 0) nested(0);
    printf("longjmp %d\n", jumped);

    printf("math %.6f %.6f %.6f %.1f %.1f %.6f %.3f\n", sqrt(2.0), sin(1.0), pow(2.0, 10.5), floor(-2.5),
           ceil(2.1), atan2(1.0, 1.0), exp(1.0));

    const char *name = argc > 1 ? argv[1] : "libc_features.txt";
    FILE *out = fopen(name, "w");
    if (!out) return 2;
    for (int i = 1; i <= 3; ++i) fprintf(out, "line %d of %s\n", i, "the file");
    fputs("no newline at the end", out);
    if (fclose(out) != 0) return 3;
    FILE *in = fopen(name, "r");
    char line[64];
    while (fgets(line, sizeof line, in)) printf("read: %s", line);
    /* The file's last line has no newline, so the output needs one here. */
    printf("\n");
    fseek(in, 5, SEEK_SET);
    printf("ftell %ld getc %c", ftell(in), getc(in));
    /* The last four bytes are " end", with the blank. */
    fseek(in, -4, SEEK_END);
    printf(" tail [%s]\n", fgets(line, sizeof line, in));
    fclose(in);

    /* Cleared first, so that ENOENT below can only come from this fopen. */
    errno = 0;
    FILE *missing = fopen("no such file here", "r");
    printf("missing %d %s\n", missing == NULL && errno == ENOENT, strerror(ENOENT));
    void *huge = malloc((size_t)(argc + 1) << 30); /* 3 GiB with one argument */
    printf("huge %s\n", huge == NULL ? "NULL" : "given");
    return 7;
}
