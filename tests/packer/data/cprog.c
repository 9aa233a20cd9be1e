/* A C program as gcc -m32 -c compiles it: code, initialised and zeroed
 * data, read-only strings, and absolute references between them. */
static const char message[] = "hello from C\n";
int counter;
int table[4] = {1, 2, 3, 4};
const char *where = message;

static int helper(int x) { return x * 3 + table[x & 3]; }

const char *get_message(void) { return message; }

void _start(void) {
    counter = helper(counter);
    for (;;) {
    }
}
