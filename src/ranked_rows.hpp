// The points a call ranks, as the front (weighted_spatial_ranks.hpp) passes them to the choice
// of path (dispatch.hpp).
#pragma once

#include <cstdint>

namespace quenoril::detail {

// Rows begin .. end - 1 of the ldy-by-p column-major matrix y (the sample itself, with
// ldy = n, or other points).
struct RankedRows {
    const double* y;
    std::int32_t ldy;
    std::int32_t begin;
    std::int32_t end;
};

}  // namespace quenoril::detail
