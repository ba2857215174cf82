// Internal interface of the rank kernel. Not installed; the module exports only wtdr_.
#pragma once

#include <cstdint>

namespace quenoril {

// Writes the weighted spatial rank of every row of the n-by-p column-major matrix x into r
// (same layout). The caller guarantees that x and r hold n*p values and w holds n. With
// n <= 0 nothing is read or written; with p <= 0 only w is read. If the working storage cannot
// be obtained, r is left untouched. Storage may overlap: row j of r is stored before point
// j + 1 is read.
void weighted_spatial_ranks(const double* x, const double* w, std::int32_t n, std::int32_t p,
                            double* r) noexcept;

}  // namespace quenoril
