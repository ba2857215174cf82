/*
 * Calls wtdr_ directly through its header declaration, so the library must be linked at build
 * time.
 */
#include <stdio.h>
#include "quenoril.h"

int main(void) {
    const double x[] = {0, 3, 0, 4};  /* points (0,0) and (3,4), column by column */
    const double w[] = {1, 3};
    const int32_t n = 2, p = 2;
    double r[4];
    wtdr_(x, w, &n, &p, r);
    for (int j = 0; j < n; ++j) printf("%.17g %.17g\n", r[j], r[j + n]);
    return 0;
}
