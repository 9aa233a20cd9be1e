/* The query forms that depend on an entry's flags: repeatable numbers,
 * switches and files, an optional file, a repeatable cmdline entry, the
 * argument printed whole and as its value. No entry takes bare arguments. */
#include "t01.h"

T01_OPTIONS(T01_NO_POSITIONAL,
    {"n", T01_NUMBER, "", T01_OPTIONAL | T01_REPEAT}, /* 0 */
    {"f", T01_FILE, "", T01_OPTIONAL},                /* 1 */
    {"g", T01_FILE, "", T01_OPTIONAL | T01_REPEAT},   /* 2 */
    {"s", T01_SWITCH, "", T01_OPTIONAL | T01_REPEAT}, /* 3 */
    {"c", T01_CMDLINE, "", T01_REPEAT},               /* 4 */
    {"p", T01_TEXT, "", T01_OPTIONAL},                /* 5 */
    {"t", T01_TEXT, "", T01_OPTIONAL | T01_REPEAT});  /* 6 */

void put_number(int v); /* put_number.c */

static void first_line(int slot) {
    char line[32];
    int got = t01_fread(slot, line, (int)sizeof line - 1);
    line[got > 0 ? got : 0] = 0;
    t01_print(line);
}

int main(void) {
    t01_print("n:");
    for (int k = 0; k <= t01_arg_count(0); ++k) {
        int v = -1;
        int given = t01_arg_number(0, k, &v);
        t01_putc(' ');
        put_number(given);
        t01_putc('/');
        put_number(v);
    }
    t01_print("\ns:");
    for (int k = 0; k <= t01_arg_count(3); ++k) {
        t01_putc(' ');
        put_number(t01_arg_switch(3, k));
    }
    t01_print("\nf: ");
    if (t01_arg_file(1, 0, T01_READ, 4)) first_line(4);
    else t01_puts("none");
    for (int k = 0; k <= t01_arg_count(2); ++k) {
        t01_print("g: ");
        if (t01_arg_file(2, k, T01_READ, 5 + k)) first_line(5 + k);
        else t01_puts("none");
    }
    char line[64];
    t01_print("c: ");
    put_number(t01_arg_text(4, 3, line, (int)sizeof line));
    t01_putc(' ');
    t01_puts(line);
    t01_print("p: ");
    t01_arg_print(5, 0);
    t01_putc(' ');
    t01_arg_print_value(5, 0);
    t01_print("\nt: ");
    t01_arg_print(6, 1);
    t01_putc(' ');
    t01_arg_print_value(6, 0);
    t01_puts("");
    return 0;
}
