/* The peer of the start-up benchmark: a C hello-world built like t01run. */
#include <stdio.h>

int main(void) {
    puts("hello");
    return 0;
}
