/* 1 MB written a character at a time with putchar: the C library's buffer
 * between the application and the runtime. */
#include <stdio.h>

int main(void) {
    for (int i = 0; i < 1000000; ++i) putchar('a' + i % 26);
    return 0;
}
