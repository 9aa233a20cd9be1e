/* The standard streams of the C library, one scenario per argument; plain
 * C, so the tests compare it with the native build:
 *   stderr  a line each to standard output and standard error, in turn
 *   stdin   getchar, fgets and scanf on standard input, echoed
 *   exit    exit from a nested call: atexit runs, the buffer goes out
 *   _exit   _exit: the buffered text is lost, the status kept
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void goodbye(void) { printf("goodbye\n"); }

static void leave(int status) {
    printf("leaving with %d", status);
    exit(status);
}

int main(int argc, char **argv) {
    const char *what = argc > 1 ? argv[1] : "";
    if (strcmp(what, "stderr") == 0) {
        printf("line one\n");
        fputs("to stderr\n", stderr);
        printf("line two\n");
    } else if (strcmp(what, "stdin") == 0) {
        const int first = getchar();
        char line[32];
        if (!fgets(line, sizeof line, stdin)) return 3;
        int a = 0, b = 0;
        const int got = scanf("%d %d", &a, &b);
        printf("first '%c' line [%s] %d numbers %d %d\n", first, strtok(line, "\n"), got, a, b);
        int rest = 0;
        while (getchar() != EOF) ++rest;
        printf("%d more bytes, then EOF %d\n", rest, feof(stdin) != 0);
    } else if (strcmp(what, "exit") == 0) {
        atexit(goodbye);
        leave(4);
    } else if (strcmp(what, "_exit") == 0) {
        printf("this stays in the buffer");
        _exit(5);
    }
    return 0;
}
