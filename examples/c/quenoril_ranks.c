/*
 * quenoril_ranks: prints the weighted spatial ranks of a sample of points.
 *
 *   quenoril_ranks [--module PATH] [--weights] [--header] [FILE.csv | -]
 *
 * The points come from FILE, from standard input when FILE is '-' or when no file is given
 * and standard input is a pipe or a file, and otherwise from a built-in sample. A file holds
 * one point per line, its coordinates separated by commas; with --weights the last field of
 * every line is the point's weight (otherwise every weight is 1); with --header its first
 * line names the fields and is skipped. Blank lines and lines starting with '#' are skipped.
 * NaN is printed as "nan" and infinities as "inf" and "-inf", the same on every platform.
 * The module is loaded at run time, by default from the folder that holds this program, or
 * else from the library folder of an installed tree.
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
#  include <sys/stat.h>
#  include <unistd.h>
#endif

static const char *program = "quenoril_ranks";
static const char *usage =
    "usage: quenoril_ranks [--module PATH] [--weights] [--header] [FILE.csv | -]\n"
    "Prints the weighted spatial rank of every point, one point per line.\n"
    "  FILE.csv       one point per line, coordinates separated by commas; '-' or a pipe\n"
    "                 reads standard input; without either, a built-in sample\n"
    "  --weights      the last field of every line is the point's weight (default: 1)\n"
    "  --header       the first line names the fields and is skipped\n"
    "  --module PATH  the Quenoril module to load (default: the one beside this program,\n"
    "                 or in the library folder of an installed tree)\n"
    "  --help         prints this and exits\n";

struct sample {
    const char *source; /* where the points came from, for the output's first line */
    size_t n, p;
    double *x; /* column-major, n*p */
    double *w; /* n */
};

static void fail(const char *message) {
    fprintf(stderr, "%s: %s\n", program, message);
    exit(1);
}

/* ---- the module ---------------------------------------------------------------------- */

/* The module beside the program, or else in the installed tree's library folder
 * (QUENORIL_MODULE_FROM_BINDIR, relative to the program's folder). */
static void default_module(char *path, size_t size) {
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
    const char *installed = QUENORIL_MODULE_FROM_BINDIR "/" QUENORIL_MODULE_NAME;
    if (dir + strlen(installed) + 1 > size) fail("module path too long");
    strcpy(path + dir, QUENORIL_MODULE_NAME);
    FILE *beside = fopen(path, "rb");
    if (beside) {
        fclose(beside);
        return;
    }
    strcpy(path + dir, installed);
    FILE *in_tree = fopen(path, "rb");
    if (in_tree) {
        fclose(in_tree);
        return;
    }
    strcpy(path + dir, QUENORIL_MODULE_NAME); /* for the error message */
}

#if defined(_WIN32)
/* The system's text for an error code, on one line. */
static void system_message(DWORD code, char *text, size_t size) {
    DWORD len = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                               code, 0, text, (DWORD)size, NULL);
    if (len == 0) {
        snprintf(text, size, "unknown error");
        return;
    }
    while (len > 0 && (text[len - 1] == '\r' || text[len - 1] == '\n' || text[len - 1] == ' ' ||
                       text[len - 1] == '.')) {
        text[--len] = '\0';
    }
    for (char *c = text; *c; ++c) {
        if (*c == '\r' || *c == '\n') *c = ' ';
    }
}
#endif

static quenoril_wtdr_fn load_wtdr(const char *path) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        DWORD code = GetLastError();
        char text[512];
        system_message(code, text, sizeof text);
        fprintf(stderr, "%s: cannot load %s: %s (error %lu)\n", program, path, text, code);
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

/* Reads the points from an open stream; file is its name in messages. */
static struct sample read_csv(FILE *in, const char *file, int weighted, int header) {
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
        if (header) { /* the first line that is not blank or a comment */
            header = 0;
            continue;
        }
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
    if (n == 0) {
        fprintf(stderr, "%s: %s: no points\n", program, file);
        exit(1);
    }
    struct sample s = {file, n, weighted ? width - 1 : width, NULL, NULL};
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
    struct sample s = {"built-in sample", n, 2, grow(NULL, n * 2, sizeof(double)),
                       grow(NULL, n, sizeof(double))};
    for (size_t i = 0; i < n; ++i) {
        s.x[i] = points[i][0];
        s.x[i + n] = points[i][1];
        s.w[i] = points[i][2];
    }
    return s;
}

/* Whether standard input brings data: a pipe or a redirected file, not a terminal and not
 * an empty device such as /dev/null or NUL. */
static int stdin_has_data(void) {
#if defined(_WIN32)
    DWORD type = GetFileType(GetStdHandle(STD_INPUT_HANDLE));
    return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
#else
    struct stat info;
    return fstat(STDIN_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode));
#endif
}

static struct sample read_sample(const char *file, int weighted, int header) {
    if (!file && !stdin_has_data()) return built_in_sample();
    if (!file || strcmp(file, "-") == 0) return read_csv(stdin, "standard input", weighted, header);
    FILE *in = fopen(file, "r");
    if (!in) {
        fprintf(stderr, "%s: cannot open %s: %s\n", program, file, strerror(errno));
        exit(1);
    }
    struct sample s = read_csv(in, file, weighted, header);
    fclose(in);
    return s;
}

/* %.17g names every double exactly; NaN and the infinities are spelt out, since C runtimes
 * print them differently (glibc gives NaN its sign, as "-nan"; others add "(ind)"). */
static void print_value(double v, const char *separator) {
    if (isnan(v)) {
        printf("%snan", separator);
    } else if (isinf(v)) {
        printf("%s%sinf", separator, v < 0 ? "-" : "");
    } else {
        printf("%s%.17g", separator, v);
    }
}

/* ---- main ---------------------------------------------------------------------------- */

int main(int argc, char **argv) {
    const char *module = NULL, *file = NULL;
    int weighted = 0, header = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
            module = argv[++i];
        } else if (strcmp(argv[i], "--weights") == 0) {
            weighted = 1;
        } else if (strcmp(argv[i], "--header") == 0) {
            header = 1;
        } else if (strcmp(argv[i], "--help") == 0) {
            fputs(usage, stdout);
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            fprintf(stderr, "%s: unknown option %s (--help gives the usage)\n", program, argv[i]);
            return 2;
        } else if (!file) {
            file = argv[i];
        } else {
            fail("only one input file");
        }
    }
    char path[4096];
    if (!module) {
        default_module(path, sizeof path);
        module = path;
    }
    quenoril_wtdr_fn wtdr = load_wtdr(module);

    struct sample s = read_sample(file, weighted, header);
    if (s.p > INT32_MAX) fail("too many coordinates");
    double *r = grow(NULL, s.n * s.p, sizeof *r);
    const int32_t n = (int32_t)s.n, p = (int32_t)s.p;
    wtdr(s.x, s.w, &n, &p, r);

    printf("# weighted spatial ranks of %zu points in %zu dimensions (%s)\n", s.n, s.p,
           s.source);
    for (size_t i = 0; i < s.n; ++i) {
        for (size_t c = 0; c < s.p; ++c) print_value(r[i + c * s.n], c ? "," : "");
        printf("\n");
    }
    free(r);
    free(s.x);
    free(s.w);
    return 0;
}
