/*
 * Quenoril: exact weighted spatial ranks.
 *
 * The library exports one routine, wtdr_. For an n-by-p sample of points (column-major,
 * leading dimension n) with one weight per point it writes, for every point j, the
 * weighted mean of the unit vectors pointing from each sample point towards point j:
 *
 *     r_j = sum_k T(j, k),  T(j, k) = ((x_j - x_k) / |x_j - x_k|) * w_k / S   if |x_j - x_k| != 0
 *                           T(j, k) = (x_j - x_k) / S                         otherwise,
 *
 * with S the sum of the weights. The contract is the exact sequence of correctly rounded
 * binary64 operations below, one rounding per operation, in the caller's rounding mode; every
 * code path of every build returns its results: every result that is not NaN bit for bit (the
 * sign of zero included), and NaN exactly where the sequence gives NaN. Which NaN comes out
 * (its sign and payload) is not part of it: IEEE 754 leaves that open, the CPUs' default NaNs
 * differ (x86-64 sets the sign, AArch64 clears it), and a NaN operand's payload reaches the
 * result or not depending on the order in which a path meets its operands. The NaNs are not
 * made canonical: that would cost a test of every result on every path, and would not give
 * the plain loop's NaN either, which depends on the machine and compiler; R's NA (a NaN with
 * a payload) comes out as a NaN, which R reads as NA.
 *
 *     S   = ((+0 + w_0) + w_1) + ... + w_(n-1)
 *     for each point j, for k = 0 .. n-1 in order, with d_c = x_j,c - x_k,c:
 *       q   = ((+0 + d_0*d_0) + d_1*d_1) + ... + d_(p-1)*d_(p-1)   each product and sum rounded
 *       len = sqrt(q)
 *       t_c = ((d_c / len) * w_k) / S     if len != 0 (a NaN len counts as non-zero)
 *       t_c = d_c / S                     if len == 0 (equal points, or squares that underflow)
 *       a_c = a_c + t_c                   a_c starting at +0
 *     r_j,c = a_c
 *
 * Nothing is fused, reordered, rescaled or computed in wider precision, so special values
 * travel through as the binary64 rules give them.
 *
 * Every argument is an address (the by-reference convention of Fortran and of R's .Fortran
 * and .C interfaces). With n <= 0 the call does nothing; with n >= 1 and p <= 0 it forms S
 * (raising that sum's flags, as the sequence does), reads nothing but w and writes nothing.
 * The routine reports nothing and keeps no state.
 */
#ifndef QUENORIL_H
#define QUENORIL_H

#include <stdint.h>

/* The library's version (the CMake project's; a test keeps the two equal). */
#define QUENORIL_VERSION_MAJOR 0
#define QUENORIL_VERSION_MINOR 1
#define QUENORIL_VERSION_PATCH 0
#define QUENORIL_VERSION "0.1.0"

#if defined(_WIN32)
#  if defined(QUENORIL_BUILDING)
#    define QUENORIL_API __declspec(dllexport)
#  else
#    define QUENORIL_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define QUENORIL_API __attribute__((visibility("default")))
#else
#  define QUENORIL_API
#endif

#if defined(__cplusplus)
#  define QUENORIL_NOEXCEPT noexcept
#else
#  define QUENORIL_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * x: n*p point matrix, point i coordinate c at x[i + c*n]       (read)
 * w: n weights, w[k] belongs to point k                          (read)
 * n: number of points, p: number of coordinates                  (each read once, never written)
 * r: n*p result matrix, same layout as x                         (written)
 */
QUENORIL_API void wtdr_(const double *x, const double *w, const int32_t *n, const int32_t *p,
                        double *r) QUENORIL_NOEXCEPT;

/* The routine's type, for hosts that resolve it at run time (dlsym, GetProcAddress). */
typedef void (*quenoril_wtdr_fn)(const double *x, const double *w, const int32_t *n,
                                 const int32_t *p, double *r);

#ifdef __cplusplus
}
#endif

#endif /* QUENORIL_H */
