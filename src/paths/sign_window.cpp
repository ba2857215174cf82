/*
 * Decides from the data alone whether a one-coordinate problem may take the sign kernel. Cheap
 * tests of the total come first, then full scans of weights, sample and ranked rows; the first
 * failed condition ends the decision.
 */
#include "paths/sign_window.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine.hpp"

namespace quenoril::detail {
namespace {

constexpr std::uint64_t magnitude_mask = 0x7FFFFFFFFFFFFFFFULL;
constexpr std::uint64_t infinity_bits = 0x7FF0000000000000ULL;
// The biased exponent sits above 52 fraction bits: 0x234 is 564, and 564 - 1023 = -459.
constexpr std::uint64_t window_low_bits = 0x2340000000000000ULL;   // 2^-459
constexpr std::uint64_t window_high_bits = 0x5FE0000000000000ULL;  // 2^511, excluded

std::uint64_t magnitude_bits(double v) noexcept {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits & magnitude_mask;
}

// Bit tests only, so that no value (a signalling NaN included) raises a flag here.
bool coordinates_in_window(const double* x, std::size_t n) noexcept {
    bool inside = true;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t m = magnitude_bits(x[i]);
        // With the sign cleared, integer order is magnitude order, so infinities and NaNs land
        // above the window; m == 0 admits both zeros.
        inside &= m == 0 || (m >= window_low_bits && m < window_high_bits);
    }
    return inside;
}

bool all_finite(const double* w, std::size_t n) noexcept {
    bool finite = true;
    for (std::size_t i = 0; i < n; ++i) finite &= magnitude_bits(w[i]) < infinity_bits;
    return finite;
}

// For finite values only: the quiet compare raises nothing, and +0 equals -0.
bool has_two_distinct_values(const double* x, std::size_t n) noexcept {
    // Comparing with x[0] suffices: if none differs from it, all are equal.
    for (std::size_t i = 1; i < n; ++i) {
        if (x[i] != x[0]) return true;
    }
    return false;
}

}  // namespace

bool sign_kernel_allowed(const RankProblem& pr) noexcept {
    const std::uint64_t total = magnitude_bits(pr.total);
    const double* const rows = pr.y + pr.row_begin;
    const std::size_t count = pr.row_end - pr.row_begin;
    // Order matters: the window scan of the rows must pass before their values are compared as
    // doubles.
    return pr.p == 1 && total != 0 && total < infinity_bits &&
           rounds_to_nearest_without_flushing() && all_finite(pr.w, pr.n) &&
           coordinates_in_window(pr.x, pr.n) && coordinates_in_window(rows, count) &&
           has_two_distinct_values(rows, count);
}

}  // namespace quenoril::detail
