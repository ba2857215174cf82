/*
 * quenoril_ranks: prints the weighted spatial ranks of a sample of points.
 *
 *   quenoril_ranks [--module PATH] [--weights] [FILE.csv]
 *
 * Without a file it uses a built-in sample. A file holds one point per line, its coordinates
 * separated by commas; with --weights the last field of every line is the point's weight
 * (otherwise every weight is 1). Blank lines and lines starting with '#' are skipped. The
 * module is loaded at run time, by default from the folder that holds this program.
 */
#include <errno.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quenoril.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

static const char *program = "quenoril_ranks";

struct sample {
    size_t n, p;
    double *x; /* column-major, n*p */
    double *w; /* n */
};

static void fail(const char *message) {
    fprintf(stderr, "%s: %s\n", program, message);
    exit(1);
}

/* ---- the module ---------------------------------------------------------------------- */

static void module_beside_program(char *path, size_t size) {
#if defined(_WIN32)
    DWORD len = GetModuleFileNameA(NULL, path, (DWORD)size);
    if (len == 0 || len >= size) fail("cannot find the program's own folder");
#else
    ssize_t len = readlink("/proc/self/exe", path, size - 1);
    if (len <= 0) fail("cannot find the program's own folder");
    path[len] = '\0';
#endif
    char *slash = strrchr(path, '/');
#if defined(_WIN32)
    char *backslash = strrchr(path, '\\');
    if (backslash > slash) slash = backslash;
#endif
    size_t dir = slash ? (size_t)(slash - path) + 1 : 0;
    if (dir + strlen(QUENORIL_MODULE_NAME) + 1 > size) fail("module path too long");
    strcpy(path + dir, QUENORIL_MODULE_NAME);
}

static quenoril_wtdr_fn load_wtdr(const char *path) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        fprintf(stderr, "%s: cannot load %s (error %lu)\n", program, path, GetLastError());
        exit(1);
    }
    FARPROC symbol = GetProcAddress(module, "wtdr_");
    quenoril_wtdr_fn fn;
    memcpy(&fn, &symbol, sizeof fn);
#else
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "%s: cannot load %s\n", program, dlerror());
        exit(1);
    }
    void *symbol = dlsym(module, "wtdr_");
    quenoril_wtdr_fn fn;
    memcpy(&fn, &symbol, sizeof fn);
#endif
    if (!fn) {
        fprintf(stderr, "%s: %s has no symbol wtdr_\n", program, path);
        exit(1);
    }
    return fn;
}

/* ---- input --------------------------------------------------------------------------- */

static void *grow(void *block, size_t count, size_t size) {
    if (count != 0 && size > SIZE_MAX / count) fail("out of memory");
    void *bigger = realloc(block, count * size);
    if (!bigger) fail("out of memory");
    return bigger;
}

static void line_error(const char *file, size_t line, const char *what) {
    fprintf(stderr, "%s: %s:%zu: %s\n", program, file, line, what);
    exit(1);
}

/* Splits one line into numbers; returns how many. Rows are gathered row-major first. */
static size_t parse_fields(char *text, const char *file, size_t line, double **values,
                           size_t *capacity, size_t used) {
    size_t count = 0;
    char *field = text;
    for (;;) {
        char *comma = strchr(field, ',');
        if (comma) *comma = '\0';
        char *end;
        while (*field == ' ' || *field == '\t') ++field;
        errno = 0;
        double v = strtod(field, &end);
        while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
        if (end == field || *end != '\0') {
            char what[160];
            snprintf(what, sizeof what, "field %zu is not a number: \"%.60s\"", count + 1, field);
            line_error(file, line, what);
        }
        if (used + count + 1 > *capacity) {
            *capacity = 2 * (used + count + 1);
            *values = grow(*values, *capacity, sizeof **values);
        }
        (*values)[used + count++] = v;
        if (!comma) return count;
        field = comma + 1;
    }
}

static struct sample read_csv(const char *file, int weighted) {
    FILE *in = fopen(file, "r");
    if (!in) {
        fprintf(stderr, "%s: cannot open %s: %s\n", program, file, strerror(errno));
        exit(1);
    }
    double *rows = NULL; /* row-major while reading */
    size_t capacity = 0, used = 0, n = 0, width = 0, line = 0;
    char text[65536];
    while (fgets(text, sizeof text, in)) {
        ++line;
        size_t len = strlen(text);
        if (len == sizeof text - 1 && text[len - 1] != '\n') line_error(file, line, "line too long");
        text[strcspn(text, "\r\n")] = '\0';
        const char *first = text + strspn(text, " \t");
        if (*first == '\0' || *first == '#') continue;
        size_t fields = parse_fields(text, file, line, &rows, &capacity, used);
        if (n == 0) {
            width = fields;
            if (weighted && width < 2) line_error(file, line, "need coordinates and a weight");
        } else if (fields != width) {
            char what[96];
            snprintf(what, sizeof what, "expected %zu fields, found %zu", width, fields);
            line_error(file, line, what);
        }
        used += fields;
        if (++n > INT32_MAX) line_error(file, line, "too many points");
    }
    if (ferror(in)) {
        fprintf(stderr, "%s: cannot read %s: %s\n", program, file, strerror(errno));
        exit(1);
    }
    fclose(in);
    if (n == 0) {
        fprintf(stderr, "%s: %s: no points\n", program, file);
        exit(1);
    }
    struct sample s = {n, weighted ? width - 1 : width, NULL, NULL};
    s.x = grow(NULL, s.n * s.p, sizeof *s.x);
    s.w = grow(NULL, s.n, sizeof *s.w);
    for (size_t i = 0; i < n; ++i) {
        for (size_t c = 0; c < s.p; ++c) s.x[i + c * n] = rows[i * width + c];
        s.w[i] = weighted ? rows[i * width + width - 1] : 1.0;
    }
    free(rows);
    return s;
}

static struct sample built_in_sample(void) {
    /* Six points in the plane; the last one carries twice the weight. */
    static const double points[][3] = {
        {0.0, 0.0, 1.0}, {3.0, 4.0, 1.0}, {4.0, 0.0, 1.0},
        {-1.0, 2.0, 1.0}, {1.5, -2.5, 1.0}, {2.0, 1.0, 2.0},
    };
    const size_t n = sizeof points / sizeof points[0];
    struct sample s = {n, 2, grow(NULL, n * 2, sizeof(double)), grow(NULL, n, sizeof(double))};
    for (size_t i = 0; i < n; ++i) {
        s.x[i] = points[i][0];
        s.x[i + n] = points[i][1];
        s.w[i] = points[i][2];
    }
    return s;
}

/* ---- main ---------------------------------------------------------------------------- */

int main(int argc, char **argv) {
    const char *module = NULL, *file = NULL;
    int weighted = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
            module = argv[++i];
        } else if (strcmp(argv[i], "--weights") == 0) {
            weighted = 1;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            fprintf(stderr, "usage: %s [--module PATH] [--weights] [FILE.csv]\n", program);
            return 2;
        } else if (!file) {
            file = argv[i];
        } else {
            fail("only one input file");
        }
    }
    char path[4096];
    if (!module) {
        module_beside_program(path, sizeof path);
        module = path;
    }
    quenoril_wtdr_fn wtdr = load_wtdr(module);

    struct sample s = file ? read_csv(file, weighted) : built_in_sample();
    if (s.p > INT32_MAX) fail("too many coordinates");
    double *r = grow(NULL, s.n * s.p, sizeof *r);
    const int32_t n = (int32_t)s.n, p = (int32_t)s.p;
    wtdr(s.x, s.w, &n, &p, r);

    printf("# weighted spatial ranks of %zu points in %zu dimensions (%s)\n", s.n, s.p,
           file ? file : "built-in sample");
    for (size_t i = 0; i < s.n; ++i) {
        for (size_t c = 0; c < s.p; ++c) printf(c ? ",%.17g" : "%.17g", r[i + c * s.n]);
        printf("\n");
    }
    free(r);
    free(s.x);
    free(s.w);
    return 0;
}
