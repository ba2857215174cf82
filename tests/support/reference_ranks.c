/* The plain loop that defines the results: one pair at a time, each step one rounded binary64
 * operation in the order include/quenoril.h gives. It is written apart from the library, so
 * that the tests compare the library with the definition and not with itself, and it is the
 * only copy of the loop in the tests and the benchmark: the in-sample ranks are its query form
 * with the sample's own points as the queries. It is built three ways:
 *   - into the tests (tests/CMakeLists.txt), with the options every target here has (no
 *     contraction, results in the caller's rounding mode), as the reference that every path,
 *     the module and the hosts are compared with;
 *   - as the expected ranks of the samples the Python host checks (tests/hosts/write_cases.cpp);
 *   - as the benchmark's rivals (bench/CMakeLists.txt): modules of their own that export wtdr_
 *     (QUENORIL_REFERENCE_EXPORTS_WTDR), at -O2 and -O3 with -ffp-contract=off only, as a user
 *     builds the plain loop, without the library's own options. */
#include "reference_ranks.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>

/* The rows of the m-by-p matrix y (leading dimension m) against the sample; the in-sample
 * ranks are y = x, m = n. d and acc: p values each. */
static void plain_loop(const double *x, const double *w, size_t n, size_t p, const double *y,
                       size_t m, double *r, double *d, double *acc) {
    double total = +0.0;
    for (size_t k = 0; k < n; ++k) total = total + w[k];
    for (size_t j = 0; j < m; ++j) {
        for (size_t c = 0; c < p; ++c) acc[c] = +0.0;
        for (size_t k = 0; k < n; ++k) {
            double q = +0.0;
            for (size_t c = 0; c < p; ++c) {
                d[c] = y[j + c * m] - x[k + c * n];
                q = q + d[c] * d[c];
            }
            const double len = sqrt(q);
            if (len != 0.0) { /* NaN takes this branch too */
                for (size_t c = 0; c < p; ++c) d[c] = (d[c] / len) * w[k];
            }
            for (size_t c = 0; c < p; ++c) acc[c] = acc[c] + d[c] / total;
        }
        for (size_t c = 0; c < p; ++c) r[j + c * m] = acc[c];
    }
}

int quenoril_reference_ranks_at(const double *x, const double *w, int32_t n, int32_t p,
                                const double *y, int32_t m, double *r) {
    if (n <= 0 || m <= 0) return 1;
    /* With no coordinates the loop still sums the weights (and raises that sum's flags), and
     * reads and writes nothing else. */
    const size_t cols = p > 0 ? (size_t)p : 0;
    double *d = malloc((cols > 0 ? cols : 1) * sizeof *d);
    double *acc = malloc((cols > 0 ? cols : 1) * sizeof *acc);
    const int allocated = d != NULL && acc != NULL;
    if (allocated) plain_loop(x, w, (size_t)n, cols, y, (size_t)m, r, d, acc);
    free(d);
    free(acc);
    return allocated;
}

int quenoril_reference_ranks(const double *x, const double *w, int32_t n, int32_t p, double *r) {
    return quenoril_reference_ranks_at(x, w, n, p, x, n, r);
}

#if defined(QUENORIL_REFERENCE_EXPORTS_WTDR)
#if defined(_WIN32)
#define QUENORIL_REFERENCE_EXPORT __declspec(dllexport)
#else
#define QUENORIL_REFERENCE_EXPORT __attribute__((visibility("default")))
#endif

/* The library's signatures (wtdr_, and the row-range module's wtdr_at_), so that the
 * benchmark loads and calls a rival as it does the library. */
QUENORIL_REFERENCE_EXPORT void wtdr_(const double *x, const double *w, const int32_t *n,
                                     const int32_t *p, double *r) {
    (void)quenoril_reference_ranks(x, w, *n, *p, r);
}
QUENORIL_REFERENCE_EXPORT void wtdr_at_(const double *x, const double *w, const int32_t *n,
                                        const int32_t *p, const double *y, const int32_t *m,
                                        double *r) {
    (void)quenoril_reference_ranks_at(x, w, *n, *p, y, *m, r);
}
#endif
