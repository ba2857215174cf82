/*
 * Quenoril, row ranges: the weighted spatial ranks of a span of rows of a sample.
 *
 * The module QuenorilRows (libQuenorilRows.so, QuenorilRows.dll) exports one routine,
 * wtdr_rows_. It computes the rows row_begin .. row_end - 1 of what wtdr_ (quenoril.h) computes
 * for the whole sample: each of those points against all n points, with the same weight total
 * S of all n weights and the same operation order, so that the span holds those rows of one
 * wtdr_ call on the whole sample: every result that is not NaN bit for bit, and NaN exactly
 * where that call gives NaN (which NaN, its sign and payload, can differ: quenoril.h).
 * Disjoint spans can therefore be computed apart,
 * by threads of one process, by several processes or on several machines, and put together.
 *
 * Every argument is an address (the by-reference convention of Fortran and of R's .Fortran
 * and .C interfaces). The span is counted from 0 and half-open. Unless
 * 0 <= row_begin < row_end <= n and p >= 1 the call does nothing. The routine takes no lock
 * and keeps no state; calls on several threads at once are independent as long as each has
 * its own r. If r overlaps x or w, row j is stored before point j + 1 is read.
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

/* The routine's type, for hosts that resolve it at run time (dlsym, GetProcAddress). */
typedef void (*quenoril_wtdr_rows_fn)(const double *x, const double *w, const int32_t *n,
                                      const int32_t *p, const int32_t *row_begin,
                                      const int32_t *row_end, double *r);

#ifdef __cplusplus
}
#endif

#endif /* QUENORIL_ROWS_H */
