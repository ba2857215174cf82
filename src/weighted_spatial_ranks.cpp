// The kernel's front: every call picks its path and runs it (src/dispatch.cpp).
#include "weighted_spatial_ranks.hpp"

#include <cstddef>

#include "dispatch.hpp"

namespace quenoril {

void weighted_spatial_ranks(const double* x, const double* w, std::int32_t n, std::int32_t p,
                            double* r) noexcept {
    weighted_spatial_ranks_rows(x, w, n, p, 0, n, r);
}

void weighted_spatial_ranks_rows(const double* x, const double* w, std::int32_t n,
                                 std::int32_t p, std::int32_t row_begin, std::int32_t row_end,
                                 double* r) noexcept {
    if (!detail::valid_rows(n, p, row_begin, row_end)) return;
    const detail::RankPath& path =
        detail::choose_path(x, w, static_cast<std::size_t>(n), static_cast<std::size_t>(p), r,
                            static_cast<std::size_t>(row_end - row_begin));
    detail::row_ranks_on_path(path, x, w, n, p, row_begin, row_end, r);
}

}  // namespace quenoril
