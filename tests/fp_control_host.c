/*
 * A host that watches its own floating-point control register while it loads a module, calls
 * it and unloads it: MXCSR on x86-64 (rounding, exception masks, flush-to-zero and
 * denormals-are-zero; not the sticky flags), FPCR on AArch64. Nothing a module does may change
 * them: a module that carries the compiler's fast-math start-up code sets flush-to-zero for the
 * whole process as soon as it is loaded. The calls are the golden vectors, whose bits the
 * module must give: through wtdr_, or for the row-range module through wtdr_rows_ on the whole
 * range of rows.
 *
 *   quenoril_fp_control_host <module> <golden_vectors.txt>
 *
 * Prints the register at each of the four moments; exits 0 only if all are the process's
 * default and every golden rank matches.
 */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quenoril.h"
#include "quenoril_rows.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#if defined(__x86_64__)
#include <xmmintrin.h>
#define CONTROL_NAME "MXCSR"
/* Everything but the six sticky exception flags (bits 0 to 5); the default masks every
 * exception, rounds to nearest, and has flush-to-zero and denormals-are-zero off. */
static unsigned long long control(void) { return _mm_getcsr() & ~0x3fu; }
static const unsigned long long default_control = 0x1f80;
#elif defined(__aarch64__)
#define CONTROL_NAME "FPCR"
static unsigned long long control(void) {
    unsigned long long fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
}
static const unsigned long long default_control = 0; /* round to nearest, FZ off, no traps */
#else
#error "no floating-point control register known for this architecture"
#endif

#if defined(_WIN32)
static void *open_module(const char *path) { return (void *)LoadLibraryA(path); }
static void *find_symbol(void *module, const char *name) {
    return (void *)GetProcAddress((HMODULE)module, name);
}
static int close_module(void *module) { return FreeLibrary((HMODULE)module) ? 0 : -1; }
#else
static void *open_module(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void *find_symbol(void *module, const char *name) { return dlsym(module, name); }
static int close_module(void *module) { return dlclose(module); }
#endif

/* ---- the golden vector file (format: tests/golden/golden_vectors.hpp) ------------------- */

static char *read_file(const char *path) {
    FILE *file = fopen(path, "rb");
    if (file == NULL) return NULL;
    size_t size = 0, capacity = 1 << 20;
    char *text = malloc(capacity);
    size_t got;
    while (text != NULL && (got = fread(text + size, 1, capacity - size - 1, file)) > 0) {
        size += got;
        if (capacity - size < 2) {
            char *bigger = realloc(text, capacity *= 2);
            if (bigger == NULL) free(text);
            text = bigger;
        }
    }
    fclose(file);
    if (text != NULL) text[size] = '\0';
    return text;
}

/* Reads count bit patterns from *cursor; returns 0 if the line holds fewer. */
static int read_bits(char **cursor, double *values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        char *end;
        errno = 0;
        const uint64_t bits = strtoull(*cursor, &end, 16);
        if (end == *cursor || errno != 0) return 0;
        memcpy(&values[i], &bits, sizeof bits);
        *cursor = end;
    }
    return 1;
}

static int is_nan(double v) { return v != v; }

struct sample {
    int32_t n, p;
    double *x, *w;
};

/* One "r <m> ..." line: the first m points of s through wtdr_; returns the mismatches. */
static long check_ranks(quenoril_wtdr_fn wtdr, const struct sample *s, const char *name,
                        char *cursor, long *compared) {
    char *end;
    const long m_value = strtol(cursor, &end, 10);
    if (end == cursor || m_value < 1 || m_value > s->n) return fprintf(stderr, "%s: bad r line\n", name), 1;
    const int32_t m = (int32_t)m_value;
    const size_t count = (size_t)m * (size_t)s->p;
    double *expected = malloc(count * sizeof *expected), *x = malloc(count * sizeof *x);
    double *r = malloc(count * sizeof *r);
    if (!expected || !x || !r) exit(2);
    cursor = end;
    if (!read_bits(&cursor, expected, count)) return fprintf(stderr, "%s: short r line\n", name), 1;
    for (int32_t c = 0; c < s->p; ++c) {
        for (int32_t i = 0; i < m; ++i) x[i + (size_t)c * m] = s->x[i + (size_t)c * s->n];
    }
    wtdr(x, s->w, &m, &s->p, r);
    long mismatches = 0;
    for (size_t i = 0; i < count; ++i) {
        const int same = is_nan(expected[i]) ? is_nan(r[i]) : memcmp(&expected[i], &r[i], sizeof r[i]) == 0;
        if (!same && mismatches++ == 0) {
            fprintf(stderr, "%s, first %d points: rank %zu is %.17g, expected %.17g\n", name, m, i,
                    r[i], expected[i]);
        }
    }
    *compared += (long)count;
    free(expected), free(x), free(r);
    return mismatches;
}

/* Every ranks line of the file; returns the mismatches (or -1 if the file does not read). */
static long check_golden(quenoril_wtdr_fn wtdr, char *text, long *compared) {
    struct sample s = {0, 0, NULL, NULL};
    const char *name = "";
    long mismatches = 0;
    for (char *line = text; line != NULL && *line != '\0';) {
        char *next = strchr(line, '\n');
        if (next != NULL) *next++ = '\0';
        if (strncmp(line, "sample ", 7) == 0) {
            name = line + 7;
        } else if (line[0] == 'n' && line[1] == ' ') {
            if (sscanf(line, "n %d p %d", &s.n, &s.p) != 2 || s.n < 1 || s.p < 1) return -1;
            free(s.x), free(s.w);
            s.x = malloc((size_t)s.n * (size_t)s.p * sizeof *s.x);
            s.w = malloc((size_t)s.n * sizeof *s.w);
            if (!s.x || !s.w) exit(2);
        } else if (line[0] == 'x' && line[1] == ' ') {
            char *cursor = line + 2;
            if (!read_bits(&cursor, s.x, (size_t)s.n * (size_t)s.p)) return -1;
        } else if (line[0] == 'w' && line[1] == ' ') {
            char *cursor = line + 2;
            if (!read_bits(&cursor, s.w, (size_t)s.n)) return -1;
        } else if (line[0] == 'r' && line[1] == ' ') {
            mismatches += check_ranks(wtdr, &s, name, line + 2, compared);
        } else if (line[0] != '#' && line[0] != '\0' && line[0] != '\r') {
            return -1;
        }
        line = next;
    }
    free(s.x), free(s.w);
    return mismatches;
}

/* The row-range module's routine, called on every row as wtdr_ is called. */
static quenoril_wtdr_rows_fn wtdr_rows;

static void whole_range(const double *x, const double *w, const int32_t *n, const int32_t *p,
                        double *r) {
    const int32_t row_begin = 0;
    wtdr_rows(x, w, n, p, &row_begin, n, r);
}

/* ---- the four moments ------------------------------------------------------------------- */

static int report(const char *moment, unsigned long long value) {
    const int right = value == default_control;
    printf("%-22s %s = 0x%llx%s\n", moment, CONTROL_NAME, value, right ? "" : "  <-- changed");
    return right ? 0 : 1;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <module> <golden_vectors.txt>\n", argv[0]);
        return 2;
    }
    char *golden = read_file(argv[2]);
    if (golden == NULL) {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    int changed = report("before loading", control());

    void *module = open_module(argv[1]);
    void *symbol = module ? find_symbol(module, "wtdr_") : NULL;
    void *rows_symbol = module && !symbol ? find_symbol(module, "wtdr_rows_") : NULL;
    if (symbol == NULL && rows_symbol == NULL) {
        fprintf(stderr, "cannot load wtdr_ or wtdr_rows_ from %s\n", argv[1]);
        return 2;
    }
    changed += report("after loading", control());

    quenoril_wtdr_fn wtdr = whole_range;
    if (symbol != NULL) {
        memcpy(&wtdr, &symbol, sizeof wtdr);
    } else {
        memcpy(&wtdr_rows, &rows_symbol, sizeof wtdr_rows);
        printf("calling wtdr_rows_ on every row\n");
    }
    long compared = 0;
    const long mismatches = check_golden(wtdr, golden, &compared);
    changed += report("after the calls", control());

    if (close_module(module) != 0) {
        fprintf(stderr, "cannot unload %s\n", argv[1]);
        return 2;
    }
    changed += report("after unloading", control());

    if (mismatches < 0) {
        fprintf(stderr, "%s does not read as golden vectors\n", argv[2]);
        return 2;
    }
    printf("golden vectors: %ld ranks compared, %ld differ\n", compared, mismatches);
    free(golden);
    return changed == 0 && mismatches == 0 && compared > 0 ? 0 : 1;
}
