/*
 * Finds wtdr_ by name in a module opened at run time, so the program links without the library,
 * then ranks two weighted points.
 */
#include <dlfcn.h>
#include <stdio.h>
#include "quenoril.h"

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "./libQuenoril.so";
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    quenoril_wtdr_fn wtdr = (quenoril_wtdr_fn)dlsym(module, "wtdr_");
    if (wtdr == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    const double x[] = {0, 3, 0, 4};  /* points (0,0) and (3,4), column by column */
    const double w[] = {1, 3};
    const int32_t n = 2, p = 2;
    double r[4];
    wtdr(x, w, &n, &p, r);
    for (int j = 0; j < n; ++j) printf("%.17g %.17g\n", r[j], r[j + n]);
    /* wtdr points into the module, so every call must come before this. */
    dlclose(module);
    return 0;
}
