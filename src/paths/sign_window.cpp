/*
 * Decides whether a call may use the sign kernel, from the rounding mode and the data. The scalar
 * tests run before the scans of weights, sample and ranked rows. The first failure ends the chain.
 */
#include "paths/sign_window.hpp"

#include <cstddef>
#include <cstdint>

#include "machine.hpp"
#include "paths/magnitude_scan.hpp"

namespace quenoril::detail {
namespace {

constexpr std::uint32_t window_low = edge_top(0x1p-459);
constexpr std::uint32_t window_high = edge_top(0x1p511);  // excluded

bool coordinates_in_window(const double* x, std::size_t n) noexcept {
    return scan_magnitudes(x, n, window_low, window_high, 0).zeros_or_inside;
}

bool all_finite(const double* w, std::size_t n) noexcept {
    bool finite = true;
    // NaN and infinity both fail this one integer compare.
    for (std::size_t i = 0; i < n; ++i) finite &= magnitude_bits(w[i]) < infinity_bits;
    return finite;
}

// For finite values only: the quiet compare raises nothing, and +0 equals -0.
bool has_two_distinct_values(const double* x, std::size_t n) noexcept {
    // Comparing with x[0] is enough: 3, 3, 5 returns true at i = 2, and a single row returns
    // false.
    for (std::size_t i = 1; i < n; ++i) {
        if (x[i] != x[0]) return true;
    }
    return false;
}

}  // namespace

bool sign_window_holds(const RankProblem& pr) noexcept {
    const std::uint64_t total = magnitude_bits(pr.total);
    const double* const rows = pr.y + pr.row_begin;
    const std::size_t count = pr.row_end - pr.row_begin;
    // The distinct-value test stays last because a NaN, excluded by the scans before it, would
    // compare unequal even to itself.
    return pr.p == 1 && total != 0 && total < infinity_bits && all_finite(pr.w, pr.n) &&
           coordinates_in_window(pr.x, pr.n) &&
           (ranks_own_rows(pr) || coordinates_in_window(rows, count)) &&
           has_two_distinct_values(rows, count);
}

bool sign_kernel_allowed(const RankProblem& pr) noexcept {
    return pr.p == 1 && rounds_to_nearest_without_flushing() && sign_window_holds(pr);
}

}  // namespace quenoril::detail
