/* The rival: the plain loop as a user writes it in C and builds it, one pair at a time, each
 * step one rounded binary64 operation in the library's order. It is built twice as a module of
 * its own (bench/CMakeLists.txt), at -O2 and at -O3, each with -ffp-contract=off only: none of
 * the library's options (no -frounding-math, which keeps the compiler from assuming
 * round-to-nearest and so slows the loop down). It exports wtdr_ with the library's signature,
 * so the benchmark loads it and calls it exactly as it loads and calls the library. */
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#if defined(_WIN32)
#define PLAIN_EXPORT __declspec(dllexport)
#else
#define PLAIN_EXPORT __attribute__((visibility("default")))
#endif

PLAIN_EXPORT void wtdr_(const double *x, const double *w, const int32_t *n_, const int32_t *p_,
                        double *r) {
    const int32_t n_value = *n_, p_value = *p_;
    if (n_value <= 0 || p_value <= 0) return;
    const size_t n = (size_t)n_value, p = (size_t)p_value;
    double *d = malloc(p * sizeof *d);
    double *acc = malloc(p * sizeof *acc);
    if (d == NULL || acc == NULL) {
        free(d);
        free(acc);
        return;
    }
    double total = +0.0;
    for (size_t k = 0; k < n; ++k) total = total + w[k];
    for (size_t j = 0; j < n; ++j) {
        for (size_t c = 0; c < p; ++c) acc[c] = +0.0;
        for (size_t k = 0; k < n; ++k) {
            double q = +0.0;
            for (size_t c = 0; c < p; ++c) {
                d[c] = x[j + c * n] - x[k + c * n];
                q = q + d[c] * d[c];
            }
            const double len = sqrt(q);
            if (len != 0.0) {
                for (size_t c = 0; c < p; ++c) d[c] = (d[c] / len) * w[k];
            }
            for (size_t c = 0; c < p; ++c) acc[c] = acc[c] + d[c] / total;
        }
        for (size_t c = 0; c < p; ++c) r[j + c * n] = acc[c];
    }
    free(d);
    free(acc);
}
