/*
 * Quenoril, row ranges and other points: the weighted spatial ranks of a span of rows of a
 * sample, and the sample's rank function at points of the caller's.
 *
 * The module QuenorilRows (libQuenorilRows.so, QuenorilRows.dll) exports two routines.
 *
 * wtdr_rows_ computes the rows row_begin .. row_end - 1 of what wtdr_ (quenoril.h) computes
 * for the whole sample: each of those points against all n points, with the same weight total
 * S of all n weights and the same operation order, so that the span holds those rows of one
 * wtdr_ call on the whole sample: every result that is not NaN bit for bit, and NaN exactly
 * where that call gives NaN (which NaN, its sign and payload, can differ: quenoril.h).
 * Disjoint spans can therefore be computed apart, by threads of one process, by several
 * processes or on several machines, and put together. The span is counted from 0 and
 * half-open. Unless 0 <= row_begin < row_end <= n and p >= 1 the call does nothing.
 *
 * wtdr_at_ evaluates the sample's rank function at m points y_0 .. y_(m-1) (an m-by-p column-major
 * matrix, leading dimension m): for each y_j in order, against every sample point k = 0 .. n-1 in
 * order, the sequence of quenoril.h with x_j replaced by y_j,
 *
 *     S   = ((+0 + w_0) + w_1) + ... + w_(n-1)
 *     d_c = y_j,c - x_k,c,  q, len, t_c and a_c as there,  r_j,c = a_c
 *
 * so that a y_j equal to a sample point takes that pair's d_c / S (zero differences), as the
 * point's own pair does in wtdr_, and y = x (with m = n) gives wtdr_'s results. The spatial depth
 * of y_j is 1 - |r_j|, with |r_j| = sqrt(((+0 + r_j,0^2) + r_j,1^2) + ...) (each product, sum, the
 * root and the difference rounded): with every weight positive |r_j| is at most 1 up to the
 * rounding of its terms, so the depth lies in [0, 1] up to a few units in the last place; with
 * weights of mixed sign the length can pass 1 and the depth be negative. With n <= 0 or m <= 0 the
 * call does nothing; with n >= 1, m >= 1 and p <= 0 it forms S (raising that sum's flags, as wtdr_
 * does) and reads nothing else and writes nothing.
 *
 * Every argument is an address (the by-reference convention of Fortran and of R's .Fortran
 * and .C interfaces). The routines take no lock and keep no state; calls on several threads
 * at once are independent as long as each has its own r. r may overlap x, w or (wtdr_at_) y:
 * the rows are then computed one at a time, row j stored before point j + 1 (row j + 1 of y)
 * is read and before any later read of x or w, so that later rows see the earlier ones'
 * results where they overlap (S is formed first, from w as it was).
 */
#ifndef QUENORIL_ROWS_H
#define QUENORIL_ROWS_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(QUENORIL_ROWS_BUILDING)
#    define QUENORIL_ROWS_API __declspec(dllexport)
#  else
#    define QUENORIL_ROWS_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define QUENORIL_ROWS_API __attribute__((visibility("default")))
#else
#  define QUENORIL_ROWS_API
#endif

#if defined(__cplusplus)
#  define QUENORIL_ROWS_NOEXCEPT noexcept
#else
#  define QUENORIL_ROWS_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * x: n*p point matrix, point i coordinate c at x[i + c*n]             (read)
 * w: n weights, w[k] belongs to point k                                (read)
 * n: number of points, p: number of coordinates                        (each read once)
 * row_begin, row_end: the rows to rank, row_begin <= j < row_end       (each read once)
 * r: (row_end - row_begin)*p result matrix, row j coordinate c at
 *    r[(j - row_begin) + c*(row_end - row_begin)]                      (written)
 * No count is ever written.
 */
QUENORIL_ROWS_API void wtdr_rows_(const double *x, const double *w, const int32_t *n,
                                  const int32_t *p, const int32_t *row_begin,
                                  const int32_t *row_end, double *r) QUENORIL_ROWS_NOEXCEPT;

/*
 * x, w, n, p: the sample, as above                                     (read; counts once)
 * y: m*p query points, point j coordinate c at y[j + c*m]              (read)
 * m: number of query points                                            (read once)
 * r: m*p result matrix, the rank at y_j coordinate c at r[j + c*m]     (written)
 * No count is ever written.
 */
QUENORIL_ROWS_API void wtdr_at_(const double *x, const double *w, const int32_t *n,
                                const int32_t *p, const double *y, const int32_t *m,
                                double *r) QUENORIL_ROWS_NOEXCEPT;

/* The routines' types, for hosts that resolve them at run time (dlsym, GetProcAddress). */
typedef void (*quenoril_wtdr_rows_fn)(const double *x, const double *w, const int32_t *n,
                                      const int32_t *p, const int32_t *row_begin,
                                      const int32_t *row_end, double *r);
typedef void (*quenoril_wtdr_at_fn)(const double *x, const double *w, const int32_t *n,
                                    const int32_t *p, const double *y, const int32_t *m,
                                    double *r);

#ifdef __cplusplus
}
#endif

#endif /* QUENORIL_ROWS_H */
