/* Complex division and multiplication, which gcc compiles into calls of
 * libgcc's __divdc3 and __muldc3 (and __divsc3 for float): members built
 * position-independent, which reach their constants through the global
 * offset table. Built with t01cc and natively (-DNATIVE, gcc -m32): both
 * print each result's bits and digits, which must agree. The operands are
 * read through volatile, so that nothing is computed while compiling. */
#ifdef NATIVE
#include <stdio.h>
static void out(const char *text) { fputs(text, stdout); }
#else
#include "t01.h"
static void out(const char *text) { t01_print(text); }
#endif

static void put_hex(unsigned long long v) {
    char text[17];
    for (int i = 15; i >= 0; --i) {
        text[i] = "0123456789abcdef"[v & 15];
        v >>= 4;
    }
    text[16] = '\0';
    out(text);
}

static void put_unsigned(unsigned long long v, int digits) {
    char text[24];
    int n = 0;
    do {
        text[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0 || n < digits);
    char reversed[24];
    for (int i = 0; i < n; ++i) reversed[i] = text[n - 1 - i];
    reversed[n] = '\0';
    out(reversed);
}

/* Nine decimals, each step stored as a double so that the digits do not
 * depend on how the compiler keeps intermediate values. */
static void put_decimal(double d) {
    if (d != d) {
        out("nan");
        return;
    }
    if (d < 0) {
        out("-");
        d = -d;
    }
    if (d > 1e9) {
        out(d == __builtin_inf() ? "inf" : "big");
        return;
    }
    volatile double scaled = d * 1e9 + 0.5;
    unsigned long long n = (unsigned long long)scaled;
    put_unsigned(n / 1000000000u, 1);
    out(".");
    put_unsigned(n % 1000000000u, 9);
}

static void put_result(const char *what, double re, double im) {
    union {
        double d;
        unsigned long long bits;
    } r = {re}, i = {im};
    out(what);
    out(" = ");
    put_decimal(re);
    out(" ");
    put_decimal(im);
    out("i (");
    put_hex(r.bits);
    out(" ");
    put_hex(i.bits);
    out(")\n");
}

static volatile double operands[][4] = {
    {1, 2, 3, 4},
    {1e300, 1e300, 1e300, 1e300}, /* naive division overflows */
    {5, -3, 2.5e-310, 1e-310},    /* a subnormal divisor */
    {1, 1, 0, 0},                 /* by zero: infinite */
    {7, 0, 0.1, 0.3},
};

int main(void) {
    for (unsigned k = 0; k < sizeof operands / sizeof operands[0]; ++k) {
        double _Complex a = operands[k][0] + operands[k][1] * 1.0i;
        double _Complex b = operands[k][2] + operands[k][3] * 1.0i;
        double _Complex q = a / b;
        put_result("a / b", __real__ q, __imag__ q);
        double _Complex p = a * b;
        put_result("a * b", __real__ p, __imag__ p);
    }
    volatile double inf = __builtin_inf();
    double _Complex x = inf + 0.0i, y = 0.0 + 1.0i;
    double _Complex p = x * y; /* naive: a NaN in the real part */
    put_result("inf * i", __real__ p, __imag__ p);
    volatile float f = 3.0f;
    float _Complex fq = (f + 1.0fi) / (1.0f - f * 1.0fi);
    put_result("float", (double)__real__ fq, (double)__imag__ fq);
    return 0;
}
