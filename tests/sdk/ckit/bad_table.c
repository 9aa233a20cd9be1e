/* An option table with a name of 32 bytes, refused by the start-up
 * before main. */
#include "t01.h"

T01_OPTIONS(0, {"abcdefghijklmnopqrstuvwxyz012345", T01_SWITCH, "", T01_OPTIONAL});

int main(void) { return 0; }
