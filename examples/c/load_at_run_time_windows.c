/*
 * Loads the module through the Win32 loader, looks up wtdr_ by name and prints the ranks of two
 * weighted points.
 */
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "quenoril.h"

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "Quenoril.dll";  /* found beside the program */
    HMODULE module = LoadLibraryA(path);
    if (module == NULL) {
        fprintf(stderr, "cannot load %s: error %lu\n", path, GetLastError());
        return 1;
    }
    FARPROC symbol = GetProcAddress(module, "wtdr_");
    if (symbol == NULL) {
        fprintf(stderr, "%s has no wtdr_\n", path);
        return 1;
    }
    quenoril_wtdr_fn wtdr;
    memcpy(&wtdr, &symbol, sizeof wtdr);  /* FARPROC to the routine's type */
    const double x[] = {0, 3, 0, 4};  /* points (0,0) and (3,4), column by column */
    const double w[] = {1, 3};
    const int32_t n = 2, p = 2;
    double r[4];
    wtdr(x, w, &n, &p, r);
    /* The weights sum to 4, so row 0 is about (-3/5, -4/5) * 3/4 = (-0.45, -0.6) and row 1 about
       (3/5, 4/5) * 1/4 = (0.15, 0.2). */
    for (int j = 0; j < n; ++j) printf("%.17g %.17g\n", r[j], r[j + n]);
    FreeLibrary(module);
    return 0;
}
