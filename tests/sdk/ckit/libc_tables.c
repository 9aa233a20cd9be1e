/* Every kind of constructor and destructor table in one program, as older
 * objects and hand-written ones have them: .preinit_array, .ctors (run
 * from its last entry), .init_array, and at the end .fini_array (from its
 * last entry) and .dtors (from its first). */
#include <stdio.h>

static void preinit(void) { puts("preinit_array"); }
static void ctor_1(void) { puts("ctors entry 1"); }
static void ctor_2(void) { puts("ctors entry 2"); }
static void dtor_1(void) { puts("dtors entry 1"); }
static void dtor_2(void) { puts("dtors entry 2"); }
__attribute__((constructor)) static void init(void) { puts("init_array"); }
__attribute__((destructor)) static void fini(void) { puts("fini_array"); }

__attribute__((section(".preinit_array"), used)) static void (*const preinit_table[])(void) = {preinit};
__attribute__((section(".ctors"), used)) static void (*const ctors_table[])(void) = {ctor_1, ctor_2};
__attribute__((section(".dtors"), used)) static void (*const dtors_table[])(void) = {dtor_1, dtor_2};

int main(void) {
    puts("main");
    return 0;
}
