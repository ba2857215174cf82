// Internal interface of the rank kernel. Not installed; the module exports only wtdr_.
#pragma once

#include <cstdint>

namespace quenoril {

// Writes the weighted spatial rank of every row of the n-by-p column-major matrix x into r
// (same layout), by the sequence include/quenoril.h defines. The caller guarantees that x and r
// hold n*p values and w holds n. With n <= 0 or p <= 0 nothing is read or written. If the
// working storage cannot be obtained, r is left untouched. Storage may overlap: row j of r is stored before point
// j + 1 is read.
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

namespace detail {

struct RankPath;

// One call on a given path (the front's choice, or a test's): rows row_begin .. row_end - 1 as
// above, with the same checks of the counts. Takes the working storage from the C heap
// (returning with r untouched if it cannot), forms the weight total, runs the path and
// releases the storage.
void row_ranks_on_path(const RankPath& path, const double* x, const double* w, std::int32_t n,
                       std::int32_t p, std::int32_t row_begin, std::int32_t row_end,
                       double* r) noexcept;

}  // namespace detail
}  // namespace quenoril
