/* viewer: a small text viewer for t01run, written in C with the kit.
 *
 *     t01run viewer.t01 FILE
 *
 * Shows FILE a screen at a time (for 80 columns and 24 rows: 22 of text
 * and a status line), with line numbers, until q is pressed:
 *
 *     space, f   next screen          j, Enter       next line
 *     b          previous screen      k, Backspace   previous line
 *     g          the top              G              the end
 *
 * The runtime's keys are letters, digits, Enter, Tab and Backspace (cursor
 * keys read as no key), and its console has no size query, hence the fixed
 * screen. Every row ends with a newline, so that output that goes to a file
 * or a pipe (where the cursor and colours do nothing) comes out as lines;
 * on the terminal the last row stays free, and the newline behind the
 * status line never scrolls. The cursor waits in that free row, and the
 * last screen stays when the viewer ends.
 * The file is read whole into memory, up to 1 MiB.
 */
#include "t01.h"

enum {
    columns = 79, /* the last column stays free: a row ends with its newline there */
    text_rows = 22,
    gutter = 6, /* "12345 " */
    slot = 4,
    max_size = 1 << 20,
};

struct text {
    char *bytes;
    int size;
    int *starts; /* the offset of each line */
    int lines;
    int cut;     /* the file was longer than max_size */
};

static int read_file(const char *name, struct text *t) {
    t01_fopen(name, slot, T01_READ); /* a file that does not open ends the run */
    t->bytes = t01_malloc(max_size + 1);
    t->size = 0;
    for (;;) {
        int n = t01_fread(slot, t->bytes + t->size, max_size - t->size);
        if (n <= 0) break;
        t->size += n;
        if (t->size == max_size) {
            char extra;
            t->cut = t01_fread(slot, &extra, 1) > 0;
            break;
        }
    }
    t01_fclose(slot);
    int lines = 1;
    for (int i = 0; i < t->size; ++i)
        if (t->bytes[i] == '\n' && i + 1 < t->size) ++lines;
    t->starts = t01_malloc(lines * (int)sizeof(int));
    t->lines = 0;
    t->starts[t->lines++] = 0;
    for (int i = 0; i < t->size; ++i)
        if (t->bytes[i] == '\n' && i + 1 < t->size) t->starts[t->lines++] = i + 1;
    return t->lines;
}

/* Appends n in decimal to out at *at. */
static void append_number(char *out, int *at, int n) {
    char digits[12];
    int count = 0;
    do digits[count++] = (char)('0' + n % 10); while (n /= 10);
    while (count) out[(*at)++] = digits[--count];
}

static void append(char *out, int *at, const char *text) {
    while (*text) out[(*at)++] = *text++;
}

/* Writes n as `width` characters, right-aligned, into out. */
static void format_number(char *out, int width, int n) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = n || i == width - 1 ? (char)('0' + n % 10) : ' ';
        n /= 10;
    }
}

/* The characters the runtime shows as themselves are the printable ones:
 * tabs become blanks up to the next multiple of 8, other bytes a dot. */
static int render_line(const struct text *t, int line, char *row, int room) {
    int at = t->starts[line], n = 0;
    while (at < t->size && t->bytes[at] != '\n' && n < room) {
        unsigned char c = (unsigned char)t->bytes[at++];
        if (c == '\t') {
            do row[n++] = ' '; while (n % 8 && n < room);
        } else if (c == '\r' && (at == t->size || t->bytes[at] == '\n')) {
            /* the end of a CRLF line */
        } else {
            row[n++] = c >= 32 && c < 127 ? (char)c : '.';
        }
    }
    return n;
}

static void draw(const struct text *t, const char *name, int top) {
    char row[columns + 1];
    for (int y = 0; y < text_rows; ++y) {
        int line = top + y;
        t01_locate(0, y);
        t01_color(T01_DARK_YELLOW, T01_BLACK);
        if (line < t->lines) {
            format_number(row, gutter - 1, line + 1);
        } else {
            memset(row, ' ', gutter - 1);
            row[gutter - 2] = '~'; /* behind the end */
        }
        row[gutter - 1] = ' ';
        t01_write(row, gutter);
        t01_color(T01_LIGHT_GREY, T01_BLACK);
        int n = line < t->lines ? render_line(t, line, row, columns - gutter) : 0;
        memset(row + n, ' ', (t01_size_t)(columns - gutter - n));
        row[columns - gutter] = '\n';
        t01_write(row, columns - gutter + 1);
    }
    /* The status line: the name on the left, where we are and the keys on
     * the right (at most 60 characters), the name cut at its front. */
    char right[64];
    int r = 0;
    int last = top + text_rows < t->lines ? top + text_rows : t->lines;
    append(right, &r, "lines ");
    append_number(right, &r, top + 1);
    append(right, &r, "-");
    append_number(right, &r, last);
    append(right, &r, t->cut ? " of over " : " of ");
    append_number(right, &r, t->lines);
    append(right, &r, "   space b j k g G  q:quit ");
    memset(row, ' ', columns);
    int room = columns - r - 2;
    int length = (int)strlen(name);
    if (length > room) {
        name += length - room;
        length = room;
    }
    memcpy(row + 1, name, (t01_size_t)length);
    memcpy(row + columns - r, right, (t01_size_t)r);
    row[columns] = '\n';
    t01_locate(0, text_rows);
    t01_color(T01_WHITE, T01_DARK_BLUE);
    t01_write(row, columns);
    t01_color(T01_LIGHT_GREY, T01_BLACK);
    t01_write(row + columns, 1);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        t01_puts("usage: viewer FILE");
        return 2;
    }
    struct text t = {0};
    read_file(argv[1], &t);
    int last_top = t.lines > text_rows ? t.lines - text_rows : 0;
    int top = 0;
    t01_cls();
    for (;;) {
        draw(&t, argv[1], top);
        switch (t01_key()) {
            case 'q': return 0; /* the last screen stays, the cursor below it */
            case ' ': case 'f': top += text_rows; break;
            case 'b': top -= text_rows; break;
            case 'j': case T01_KEY_ENTER: top += 1; break;
            case 'k': case T01_KEY_BACKSPACE: top -= 1; break;
            case 'g': top = 0; break;
            case 'G': top = last_top; break;
            default: continue;
        }
        if (top > last_top) top = last_top;
        if (top < 0) top = 0;
    }
}
