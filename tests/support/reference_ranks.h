/* The plain loop that defines the results (reference_ranks.c), for the C and C++ tests. */
#ifndef QUENORIL_TEST_REFERENCE_RANKS_H
#define QUENORIL_TEST_REFERENCE_RANKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The ranks of the n-by-p sample x with weights w into r, n-by-p (column-major, leading
 * dimension n). Counts of zero or below leave r untouched. Row j is stored before point j + 1
 * is read, so r may be x: later points then see the earlier rows' ranks. Returns 0 if the
 * two working vectors cannot be allocated (r untouched), 1 otherwise. */
int quenoril_reference_ranks(const double *x, const double *w, int32_t n, int32_t p, double *r);

/* The ranks of the m-by-p points y (leading dimension m) against the sample into r, m-by-p:
 * each y_j takes the terms a sample point at its place would. n <= 0 or m <= 0 leaves r
 * untouched. Row j is stored before row j + 1 of y is read. Returns as above. */
int quenoril_reference_ranks_at(const double *x, const double *w, int32_t n, int32_t p,
                                const double *y, int32_t m, double *r);

#ifdef __cplusplus
}
#endif

#endif
