/* The same 1 MB as putchar_mb.c, in one t01_write of the kit. */
#include <stdlib.h>

#include "t01.h"

int main(void) {
    char *text = malloc(1000000);
    for (int i = 0; i < 1000000; ++i) text[i] = (char)('a' + i % 26);
    t01_write(text, 1000000);
    return 0;
}
