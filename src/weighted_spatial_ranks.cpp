// The kernel's front: every call picks its path and runs it (src/dispatch.cpp).
#include "weighted_spatial_ranks.hpp"

#include <cstddef>

#include "dispatch.hpp"

namespace quenoril {

void weighted_spatial_ranks(const double* x, const double* w, std::int32_t n, std::int32_t p,
                            double* r) noexcept {
    if (n <= 0 || p <= 0) return;
    const detail::RankPath& path = detail::choose_path(x, w, static_cast<std::size_t>(n),
                                                       static_cast<std::size_t>(p), r);
    detail::ranks_on_path(path, x, w, n, p, r);
}

}  // namespace quenoril
