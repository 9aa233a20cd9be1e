/* The C library together with the kit's own functions, one scenario per
 * argument:
 *   order     printf's buffer goes out before t01.h's text
 *   errors    what the runtime cannot do fails with its errno
 *   colors    colours changed; the end resets the terminal's
 *   terminal  a key, then a line read from the terminal in its own mode
 *   abort     abort ends the run as SIGABRT would end a process (134)
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "t01.h"

static const char *name_of(int e) {
    switch (e) {
        case 0: return "0";
        case EINVAL: return "EINVAL";
        case ENOSYS: return "ENOSYS";
        case ESPIPE: return "ESPIPE";
        case EBADF: return "EBADF";
        case EISDIR: return "EISDIR";
        case ENOENT: return "ENOENT";
        case ENOTTY: return "ENOTTY";
        case EMFILE: return "EMFILE";
        case ENOMEM: return "ENOMEM";
        case ESRCH: return "ESRCH";
        default: return "other";
    }
}

/* The call's result and errno. */
#define SHOW(call)                                                   \
    do {                                                             \
        errno = 0;                                                   \
        const long result_ = (long)(call);                           \
        printf("%s = %ld %s\n", #call, result_, name_of(errno));     \
    } while (0)

int main(int argc, char **argv) {
    const char *what = argc > 1 ? argv[1] : "";
    if (strcmp(what, "order") == 0) {
        printf("printf ");
        t01_puts("t01_puts");
        printf("printf again\n");
        t01_print("t01_print\n");
    } else if (strcmp(what, "errors") == 0) {
        SHOW(fopen("libc_kit.c", "r+") != NULL);
        SHOW(fopen(".", "r") != NULL);
        SHOW(fopen("missing/file", "w") != NULL);
        SHOW(open("x", O_WRONLY | O_CREAT | O_EXCL));
        SHOW(remove("libc_kit.c"));
        SHOW(rename("a", "b"));
        SHOW(lseek(0, 0, SEEK_SET));
        SHOW(write(9, "x", 1));
        SHOW(read(3, 0, 0));
        SHOW(isatty(1));
        SHOW(sbrk(-4096) == (void *)-1);
        SHOW(getpid());
        SHOW(kill(77, SIGTERM));
        SHOW(fork());
        int opened = 0;
        while (open("libc_kit.c", O_RDONLY) >= 0) ++opened;
        printf("%d opened, then %s\n", opened, name_of(errno));
        fflush(stdout);
        SHOW(close(1) == 0 && printf("gone\n") > 0 && fflush(stdout) == EOF);
        fprintf(stderr, "stdout closed: %s\n", name_of(errno));
    } else if (strcmp(what, "colors") == 0) {
        t01_color(T01_RED, T01_DARK_BLUE);
        printf("red on blue\n");
    } else if (strcmp(what, "terminal") == 0) {
        printf("press a key: ");
        const int key = t01_key();
        printf("key %c, now a line: ", key);
        fflush(stdout);
        char line[64] = "";
        if (!fgets(line, sizeof line, stdin)) return 3;
        printf("read [%s]\n", strtok(line, "\n"));
    } else if (strcmp(what, "abort") == 0) {
        fputs("aborting\n", stderr);
        abort();
    }
    return 0;
}
