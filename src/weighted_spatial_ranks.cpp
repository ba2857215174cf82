// The in-sample front, the one behind wtdr_: every point of the sample ranked against it.
#include "weighted_spatial_ranks.hpp"

#include "rank_call.hpp"

namespace quenoril {

void weighted_spatial_ranks(const double* x, const double* w, std::int32_t n, std::int32_t p,
                            double* r) noexcept {
    if (n >= 1 && p <= 0) return detail::weight_total_alone(w, n);
    detail::ranks_on_chosen_path(x, w, n, p, {x, n, 0, n}, r);
}

}  // namespace quenoril
