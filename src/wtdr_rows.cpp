// The row-range module's only exported symbol.
#include "quenoril_rows.h"

#include <cstdint>

#include "weighted_spatial_ranks.hpp"

extern "C" void wtdr_rows_(const double* x, const double* w, const std::int32_t* n,
                           const std::int32_t* p, const std::int32_t* row_begin,
                           const std::int32_t* row_end, double* r) noexcept {
    // Each count is read once, here; the kernel works on the copies and never writes them.
    const std::int32_t points = *n;
    const std::int32_t coordinates = *p;
    const std::int32_t begin = *row_begin;
    const std::int32_t end = *row_end;
    quenoril::weighted_spatial_ranks_rows(x, w, points, coordinates, begin, end, r);
}
