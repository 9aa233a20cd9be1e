/* _init and _fini: the constructors and destructors of the .ctors and
 * .dtors tables, which older objects have instead of .init_array and
 * .fini_array. newlib's __libc_init_array runs .preinit_array, then _init,
 * then .init_array, each table from its first entry; __libc_fini_array
 * runs .fini_array from its last entry, then _fini. A .ctors table runs
 * from its last entry to its first and a .dtors table from its first to
 * its last, so together that is the order of a hosted C implementation.
 *
 * t01pack gathers each kind of table into one run of entries and defines
 * the symbols of its bounds; an image without such a table has none, and
 * the weak references are 0. An entry of 0 or -1 (the markers older tables
 * begin or end with) is skipped.
 */
typedef void (*t01__function)(void);

extern t01__function __ctors_start[] __attribute__((weak));
extern t01__function __ctors_end[] __attribute__((weak));
extern t01__function __dtors_start[] __attribute__((weak));
extern t01__function __dtors_end[] __attribute__((weak));

void _init(void);
void _fini(void);

static int is_entry(t01__function f) {
    return f != 0 && f != (t01__function)-1;
}

void _init(void) {
    for (t01__function *f = __ctors_end; f != __ctors_start;)
        if (is_entry(*--f)) (*f)();
}

void _fini(void) {
    for (t01__function *f = __dtors_start; f != __dtors_end; ++f)
        if (is_entry(*f)) (*f)();
}
