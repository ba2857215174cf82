/*
 * A host whose heap refuses: this C program loads the built module at run time, as R, Python
 * or any dlopen/LoadLibrary host does, and makes every heap allocation fail while wtdr_ runs.
 * The process must live through every call, and each call must either leave r untouched or
 * give the right ranks:
 *   - p <= 8: every path keeps its arrays in registers and on the stack and takes nothing from
 *     the heap, so the call gives the right ranks (with r over x, those of the sequential loop,
 *     which stores each row before it reads the next point);
 *   - p > 8: the call needs working storage, is refused it, and returns with r untouched.
 * Afterwards the same calls with the heap working must give the right ranks.
 *
 * How the heap is made to refuse:
 *   - ELF (Linux, also under qemu): this program defines malloc, calloc, realloc and the
 *     aligned allocators; the dynamic loader binds the module's calls to them (the program is
 *     linked to export them), and they forward to the C library unless refusing.
 *   - Windows: the entries for those functions in the loaded module's import address table
 *     are pointed at refusing wrappers.
 *
 *   quenoril_refused_memory_host <module>
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quenoril.h"
#include "support/reference_ranks.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/* ---- the refusing heap ------------------------------------------------------------------ */

static volatile int refusing = 0;  /* set only around the module's calls */
static volatile long refused = 0;  /* allocations asked for while refusing */

static void *refuse(void) {
    ++refused;
    return NULL;
}

#if defined(_WIN32)

static void *refusing_malloc(size_t size) {
    if (refusing) return refuse();
    return malloc(size);
}
static void *refusing_calloc(size_t count, size_t size) {
    if (refusing) return refuse();
    return calloc(count, size);
}
static void *refusing_realloc(void *block, size_t size) {
    if (refusing) return refuse();
    return realloc(block, size);
}
static void *refusing_aligned_malloc(size_t size, size_t alignment) {
    if (refusing) return refuse();
    return _aligned_malloc(size, alignment);
}

static void *replacement_for(const char *name) {
    if (strcmp(name, "malloc") == 0) return (void *)refusing_malloc;
    if (strcmp(name, "calloc") == 0) return (void *)refusing_calloc;
    if (strcmp(name, "realloc") == 0) return (void *)refusing_realloc;
    if (strcmp(name, "_aligned_malloc") == 0) return (void *)refusing_aligned_malloc;
    return NULL;
}

/* Points the module's imports of the allocators at the refusing wrappers; returns how many. */
static int intercept_allocations(HMODULE module) {
    unsigned char *base = (unsigned char *)module;
    const IMAGE_NT_HEADERS *nt =
        (const IMAGE_NT_HEADERS *)(base + ((const IMAGE_DOS_HEADER *)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY *directory =
        &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    int patched = 0;
    if (directory->VirtualAddress == 0) return 0;
    for (const IMAGE_IMPORT_DESCRIPTOR *dll =
             (const IMAGE_IMPORT_DESCRIPTOR *)(base + directory->VirtualAddress);
         dll->Name != 0; ++dll) {
        const IMAGE_THUNK_DATA *names = (const IMAGE_THUNK_DATA *)(base + dll->OriginalFirstThunk);
        IMAGE_THUNK_DATA *addresses = (IMAGE_THUNK_DATA *)(base + dll->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const IMAGE_IMPORT_BY_NAME *import =
                (const IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData);
            void *replacement = replacement_for((const char *)import->Name);
            if (replacement == NULL) continue;
            DWORD previous = 0;
            if (!VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function,
                                PAGE_READWRITE, &previous)) {
                return -1;
            }
            addresses->u1.Function = (ULONG_PTR)replacement;
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, previous,
                           &previous);
            ++patched;
        }
    }
    return patched;
}

static void *open_module(const char *path) { return (void *)LoadLibraryA(path); }
static void *find_wtdr(void *module) { return (void *)GetProcAddress((HMODULE)module, "wtdr_"); }
static void close_module(void *module) { FreeLibrary((HMODULE)module); }

#else

/* glibc's own entry points, under the names it exports for exactly this purpose. */
extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *block, size_t size);
extern void *__libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void *block);

void *malloc(size_t size) {
    if (refusing) return refuse();
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) {
    if (refusing) return refuse();
    return __libc_calloc(count, size);
}
void *realloc(void *block, size_t size) {
    if (refusing) return refuse();
    return __libc_realloc(block, size);
}
void *memalign(size_t alignment, size_t size) {
    if (refusing) return refuse();
    return __libc_memalign(alignment, size);
}
void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void **out, size_t alignment, size_t size) {
    void *block = memalign(alignment, size);
    if (block == NULL) return 12; /* ENOMEM */
    *out = block;
    return 0;
}
void free(void *block) { __libc_free(block); }

static int intercept_allocations(void *module) {
    (void)module;
    return 1; /* the definitions above interpose for every module */
}

static void *open_module(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void *find_wtdr(void *module) { return dlsym(module, "wtdr_"); }
static void close_module(void *module) { dlclose(module); }

#endif

/* ---- the cases -------------------------------------------------------------------------- */

enum storage { SEPARATE, R_IS_X };

struct shape {
    int32_t n, p;
    enum storage storage;
};

static const double sentinel = 42.0;

static int same_bits(const double *a, const double *b, size_t count) {
    return memcmp(a, b, count * sizeof *a) == 0;
}

/* One case; returns the number of failures. */
static int check(quenoril_wtdr_fn wtdr, struct shape s) {
    const size_t n = (size_t)s.n, p = (size_t)s.p, size = n * p;
    const char *storage = s.storage == SEPARATE ? "separate r" : "r is x";
    double *x = malloc(size * sizeof *x), *w = malloc(n * sizeof *w);
    double *r = malloc(size * sizeof *r), *expected = malloc(size * sizeof *expected);
    if (!x || !w || !r || !expected) {
        fprintf(stderr, "the test itself cannot allocate\n");
        exit(2);
    }
    /* Short binary fractions with some coincident points; weights 1 to 4. */
    for (size_t i = 0; i < size; ++i) x[i] = (double)((i * 37 + i / 7) % 23) / 8.0 - 1.25;
    for (size_t k = 0; k < n; ++k) w[k] = (double)(1 + k % 4);

    /* The reference stores row j before it reads point j + 1, so with r over x it gives the
     * ranks of the sequential loop. */
    double *out = r;
    int computed;
    if (s.storage == R_IS_X) {
        memcpy(expected, x, size * sizeof *x);
        computed = quenoril_reference_ranks(expected, w, s.n, s.p, expected);
        out = x;
    } else {
        computed = quenoril_reference_ranks(x, w, s.n, s.p, expected);
        for (size_t i = 0; i < size; ++i) r[i] = sentinel;
    }
    if (!computed) {
        fprintf(stderr, "the reference loop cannot allocate\n");
        exit(2);
    }
    /* What r (or x, when r is x) holds before the call: what "untouched" means. */
    double *before = malloc(size * sizeof *before);
    if (!before) exit(2);
    memcpy(before, out, size * sizeof *out);

    const int needs_heap = p > 8;
    int failures = 0;
    refused = 0;
    refusing = 1;
    wtdr(x, w, &s.n, &s.p, out);
    refusing = 0;
    const long asked = refused;
    if (needs_heap) {
        if (!same_bits(before, out, size)) {
            fprintf(stderr, "n=%d p=%d %s: refused, but r was written\n", s.n, s.p, storage);
            ++failures;
        }
        if (asked == 0) {
            fprintf(stderr, "n=%d p=%d %s: no allocation was asked for\n", s.n, s.p, storage);
            ++failures;
        }
    } else {
        if (!same_bits(expected, out, size)) {
            fprintf(stderr, "n=%d p=%d %s: wrong ranks with the heap refusing\n", s.n, s.p,
                    storage);
            ++failures;
        }
        if (asked != 0) {
            fprintf(stderr, "n=%d p=%d %s: %ld allocations asked for, expected none\n", s.n,
                    s.p, storage, asked);
            ++failures;
        }
    }

    /* The same call with the heap working. */
    memcpy(out, before, size * sizeof *out);
    wtdr(x, w, &s.n, &s.p, out);
    if (!same_bits(expected, out, size)) {
        fprintf(stderr, "n=%d p=%d %s: wrong ranks with the heap working\n", s.n, s.p, storage);
        ++failures;
    }
    printf("n=%-3d p=%-3d %-10s refused: %-9s (%ld allocations refused); then: right ranks%s\n",
           s.n, s.p, storage, needs_heap ? "untouched" : "right", asked,
           failures ? " -- FAILED" : "");
    free(x), free(w), free(r), free(expected), free(before);
    return failures;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <module>\n", argv[0]);
        return 2;
    }
    void *module = open_module(argv[1]);
    void *symbol = module ? find_wtdr(module) : NULL;
    if (symbol == NULL) {
        fprintf(stderr, "cannot load wtdr_ from %s\n", argv[1]);
        return 2;
    }
    quenoril_wtdr_fn wtdr;
    memcpy(&wtdr, &symbol, sizeof wtdr);
    if (intercept_allocations(module) <= 0) {
        fprintf(stderr, "%s: found no allocator import to intercept\n", argv[1]);
        return 2;
    }

    /* A single point (the sequential loop), small calls (3 points: the baseline path) and
     * larger ones (64 points: the CPU's widest path). */
    static const int32_t points[] = {1, 3, 64};
    static const int32_t coordinates[] = {1, 8, 9, 40, 300};
    int failures = 0;
    for (size_t i = 0; i < sizeof points / sizeof *points; ++i) {
        for (size_t c = 0; c < sizeof coordinates / sizeof *coordinates; ++c) {
            for (int storage = SEPARATE; storage <= R_IS_X; ++storage) {
                const struct shape s = {points[i], coordinates[c], (enum storage)storage};
                failures += check(wtdr, s);
            }
        }
    }
    close_module(module);
    if (failures) {
        fprintf(stderr, "%d failures\n", failures);
        return 1;
    }
    printf("the process lived through every refused call\n");
    return 0;
}
