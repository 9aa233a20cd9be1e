/* A number in decimal, for the kit's test applications. */
#include "t01.h"

void put_number(int v);

void put_number(int v) {
    char d[12];
    int n = 0;
    unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
    do d[n++] = (char)('0' + u % 10); while (u /= 10);
    if (v < 0) t01_putc('-');
    while (n) t01_putc(d[--n]);
}
