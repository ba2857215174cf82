// The row-range module's exported symbols.
#include "quenoril_rows.h"

#include <cstdint>

#include "weighted_spatial_ranks.hpp"

// Each count is read once, here; the kernel works on the copies and never writes them.

extern "C" void wtdr_rows_(const double* x, const double* w, const std::int32_t* n,
                           const std::int32_t* p, const std::int32_t* row_begin,
                           const std::int32_t* row_end, double* r) noexcept {
    const std::int32_t points = *n;
    const std::int32_t coordinates = *p;
    const std::int32_t begin = *row_begin;
    const std::int32_t end = *row_end;
    quenoril::weighted_spatial_ranks_rows(x, w, points, coordinates, begin, end, r);
}

extern "C" void wtdr_at_(const double* x, const double* w, const std::int32_t* n,
                         const std::int32_t* p, const double* y, const std::int32_t* m,
                         double* r) noexcept {
    const std::int32_t points = *n;
    const std::int32_t coordinates = *p;
    const std::int32_t query_points = *m;
    quenoril::weighted_spatial_ranks_at(x, w, points, coordinates, y, query_points, r);
}
