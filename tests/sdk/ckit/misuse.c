/* The kit's own faults: a query function on an entry of another type
 * (the runtime would read other operands), chosen by argv[1]. */
#include "t01.h"

int main(int argc, char **argv) {
    int value = 0;
    if (argc < 2) return 0;
    if (argv[1][0] == 'n') t01_arg_number(0, 0, &value); /* entry 0: the command line */
    if (argv[1][0] == 'f') t01_arg_file(1, 1, T01_READ, 4); /* entry 1: the arguments */
    if (argv[1][0] == 's') t01_arg_switch(1, 1);
    if (argv[1][0] == 'o') t01_arg_number(9, 0, &value); /* outside the table: the runtime's */
    return 3;
}
