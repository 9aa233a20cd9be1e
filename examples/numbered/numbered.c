/* numbered: the files named on the command line, their lines numbered, as
 * `cat -n` writes them; an ordinary C program of the standard headers,
 * built with the kit:
 *
 *     t01run numbered.t01 FILE...
 *
 * Each line is its number, right-aligned in six columns, a tab and the
 * line, numbered on across the files. A file that cannot be opened is
 * reported on standard error and skipped; the status is then 1. With no
 * file it numbers standard input.
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>

static long line_number = 0;
static int at_line_start = 1;

static void number(FILE *in) {
    int c;
    while ((c = getc(in)) != EOF) {
        if (at_line_start) printf("%6ld\t", ++line_number);
        putchar(c);
        at_line_start = c == '\n';
    }
}

int main(int argc, char **argv) {
    int status = 0;
    if (argc < 2) number(stdin);
    for (int i = 1; i < argc; ++i) {
        FILE *in = fopen(argv[i], "r");
        if (in == NULL) {
            fprintf(stderr, "numbered: %s: %s\n", argv[i], strerror(errno));
            status = 1;
            continue;
        }
        number(in);
        fclose(in);
    }
    return status;
}
