/* The freestanding library that compilers call on their own (block copies,
 * struct assignment, zeroing loops at -O2 and above). The string
 * instructions do the work: the direction flag is clear at every call, as
 * the runtime keeps it, and memmove sets it only for its own backward copy.
 */
#include "t01.h"

void *memcpy(void *dest, const void *src, t01_size_t n) {
    void *d = dest;
    __asm__ volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dest;
}

void *memmove(void *dest, const void *src, t01_size_t n) {
    if ((const char *)dest <= (const char *)src || (const char *)dest >= (const char *)src + n)
        return memcpy(dest, src, n);
    /* Overlapping with the destination above: from the last byte down. */
    void *d = (char *)dest + n - 1;
    const void *s = (const char *)src + n - 1;
    __asm__ volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return dest;
}

void *memset(void *dest, int c, t01_size_t n) {
    void *d = dest;
    __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
    return dest;
}

int memcmp(const void *a, const void *b, t01_size_t n) {
    const unsigned char *p = a, *q = b;
    for (t01_size_t i = 0; i < n; ++i)
        if (p[i] != q[i]) return p[i] - q[i];
    return 0;
}

t01_size_t strlen(const char *s) {
    t01_size_t n = 0;
    while (s[n]) ++n;
    return n;
}
