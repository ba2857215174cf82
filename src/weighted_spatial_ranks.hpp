// Internal interface of the rank kernel. Not installed; the modules export only wtdr_ and, from
// the row-range module, wtdr_rows_ and wtdr_at_.
#pragma once

#include <cstdint>

#include "ranked_rows.hpp"

namespace quenoril {

// Writes the weighted spatial rank of every row of the n-by-p column-major matrix x into r
// (same layout), by the sequence include/quenoril.h defines. The caller guarantees that x and r
// hold n*p values and w holds n. With n <= 0 nothing is read or written; with n >= 1 and
// p <= 0 the weight total is formed (raising its flags) and nothing else is read or written.
// If the working storage cannot be obtained, r is left untouched. Storage may overlap: row j
// of r is stored before point j + 1 is read.
void weighted_spatial_ranks(const double* x, const double* w, std::int32_t n, std::int32_t p,
                            double* r) noexcept;

// The ranks of rows row_begin .. row_end - 1 alone, each against the whole sample, written into
// the (row_end - row_begin)-by-p column-major matrix r: bit for bit those rows of
// weighted_spatial_ranks on the same x and w (the same total over all n weights, every point
// in the same order), so disjoint spans can be computed apart, at once or elsewhere, and put
// together. Unless 0 <= row_begin < row_end <= n and p >= 1 nothing is read or written. With
// r over x or w, row j is stored before point j + 1 is read, as above.
void weighted_spatial_ranks_rows(const double* x, const double* w, std::int32_t n,
                                 std::int32_t p, std::int32_t row_begin, std::int32_t row_end,
                                 double* r) noexcept;

// The rank function of the sample at the m points of the m-by-p column-major matrix y, into r
// (same layout): row j of r takes, against every point k of the sample in order, the term
// that a sample point at y's row j would, with the same weight total. So y = x gives
// weighted_spatial_ranks's bits, and any span of y's rows those rows of the whole call. With
// n <= 0 or m <= 0 nothing is read or written; with p <= 0 the weight total alone is formed,
// as above. With r over x, w or y, row j is stored before row j + 1 of y is read and before any
// later read of x or w.
void weighted_spatial_ranks_at(const double* x, const double* w, std::int32_t n,
                               std::int32_t p, const double* y, std::int32_t m,
                               double* r) noexcept;

namespace detail {

struct RankPath;

// One call on a given path (the front's choice, or a test's), into the (end - begin)-by-p
// matrix r. Unless n >= 1, p >= 1 and 0 <= begin < end <= ldy nothing is read or written.
// Takes the working storage from the C heap (returning with r untouched if it cannot), forms
// the weight total, runs the path and releases the storage.
void ranks_on_path(const RankPath& path, const double* x, const double* w, std::int32_t n,
                   std::int32_t p, const RankedRows& rows, double* r) noexcept;

}  // namespace detail
}  // namespace quenoril
