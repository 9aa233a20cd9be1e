/* An application with its own option table, which the start-up defines
 * before anything reads the command line: every kind of entry, read with
 * the t01_arg_ functions; argv from its repeatable args entry. */
#include "t01.h"

T01_OPTIONS(0,
    T01_IN(0),                                              /* 0 */
    {"n", T01_NUMBER, "\001=count", T01_OPTIONAL},          /* 1 */
    {"v", T01_SWITCH, " (verbose)", T01_OPTIONAL | T01_BREAK}, /* 2 */
    {"t", T01_TEXT, "=text", T01_OPTIONAL | T01_REPEAT},    /* 3 */
    {"w", T01_TEXT, "=word", 0},                            /* 4: required */
    {"files", T01_ARGS, "", T01_OPTIONAL | T01_REPEAT});    /* 5 */

void put_number(int v); /* put_number.c */

int main(int argc, char **argv) {
    char line[64];
    t01_arg_file(0, 0, T01_READ, 4);
    int got = t01_fread(4, line, (int)sizeof line - 1);
    line[got > 0 ? got : 0] = 0;
    t01_print("in: ");
    t01_print(line);

    int n = -7;
    int given = t01_arg_number(1, 0, &n);
    t01_print("n: ");
    put_number(given);
    t01_putc(' ');
    put_number(n);
    t01_print("\nv: ");
    put_number(t01_arg_switch(2, 0));
    t01_print("\nt:");
    for (int k = 0; k < t01_arg_count(3); ++k) {
        char text[16];
        t01_putc(' ');
        t01_arg_text(3, k, text, (int)sizeof text);
        t01_print(text);
    }
    char word[16];
    t01_print("\nw: ");
    put_number(t01_arg_text(4, 0, word, (int)sizeof word));
    t01_putc(' ');
    t01_puts(word);
    t01_print("argv:");
    for (int i = 0; i < argc; ++i) {
        t01_putc(' ');
        t01_print(argv[i]);
    }
    t01_puts("");
    return argv[argc] == 0 ? 0 : 1;
}
