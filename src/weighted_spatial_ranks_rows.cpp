// The row-range module's fronts, behind wtdr_rows_ and wtdr_at_: a span of the sample's own
// rows, and the rows of a matrix of other points.
#include "weighted_spatial_ranks.hpp"

#include "rank_call.hpp"

namespace quenoril {

void weighted_spatial_ranks_rows(const double* x, const double* w, std::int32_t n,
                                 std::int32_t p, std::int32_t row_begin, std::int32_t row_end,
                                 double* r) noexcept {
    detail::ranks_on_chosen_path(x, w, n, p, {x, n, row_begin, row_end}, r);
}

void weighted_spatial_ranks_at(const double* x, const double* w, std::int32_t n,
                               std::int32_t p, const double* y, std::int32_t m,
                               double* r) noexcept {
    if (n >= 1 && m >= 1 && p <= 0) return detail::weight_total_alone(w, n);
    detail::ranks_on_chosen_path(x, w, n, p, {y, m, 0, m}, r);
}

}  // namespace quenoril
