/* argv under the runtime's default option table: each argument in
 * brackets, argv[argc] checked, argc as the status. */
#include "t01.h"

int main(int argc, char **argv) {
    for (int i = 0; i < argc; ++i) {
        t01_print("[");
        t01_print(argv[i]);
        t01_puts("]");
    }
    if (argv[argc] != 0) t01_puts("argv[argc] is not 0");
    return argc;
}
