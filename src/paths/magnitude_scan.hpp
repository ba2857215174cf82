// Scans of binary64 values by the bits of their magnitudes, for the units that choose a call's
// loop (paths/sign_window.cpp, paths/fma_window.cpp). Bit tests only, so that no value (a
// signalling NaN included) raises a flag.
//
// The magnitude bits of a double order as the magnitudes do: the zeros at 0, the subnormals,
// the normals, the infinity, then the NaNs above it. A window [low, high) of magnitudes is
// therefore the window [magnitude_bits(low), magnitude_bits(high)) of bits. Where its edges are
// powers of two, whose low 32 bits are zero, the high 32 bits alone decide it: m >= edge exactly
// when top(m) >= top(edge), and m < edge exactly when top(m) < top(edge). Those are compares of
// 32-bit words, which the baseline vector units make several at a time (SSE2 has no 64-bit
// compare), so the scans of the coordinates, n * p values a call, use them.
//
// Include this only from units compiled for every CPU (its names have internal linkage).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quenoril::detail {
namespace {

constexpr std::uint64_t magnitude_bits(double v) noexcept {
    return __builtin_bit_cast(std::uint64_t, v) & 0x7FFFFFFFFFFFFFFFULL;
}

constexpr std::uint64_t infinity_bits = magnitude_bits(__builtin_inf());

// Is every value a zero of either sign or of magnitude bits in [low, high)?
inline bool zeros_or_magnitudes_in(const double* v, std::size_t count, std::uint64_t low,
                                   std::uint64_t high) noexcept {
    bool inside = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t m = magnitude_bits(v[i]);
        inside &= m == 0 || (m >= low && m < high);
    }
    return inside;
}

// Not constexpr: reached only in constant evaluation, where it stops the build.
inline std::uint32_t edge_is_not_a_power_of_two() noexcept { return 0; }

// The high word of a window edge, which must be a power of two (or 0 or the infinity), in a
// constant expression.
constexpr std::uint32_t edge_top(double edge) noexcept {
    return static_cast<std::uint32_t>(magnitude_bits(edge)) == 0
               ? static_cast<std::uint32_t>(magnitude_bits(edge) >> 32)
               : edge_is_not_a_power_of_two();
}

struct MagnitudeScan {
    bool zeros_or_inside;  // every value a zero of either sign or of magnitude in [low, high)
    bool nonzero_below;    // some value non-zero and of magnitude below `below`
};

// One pass over the values, for a window [low, high) and a bound `below` given by edge_top.
inline MagnitudeScan scan_magnitudes(const double* v, std::size_t count, std::uint32_t low,
                                     std::uint32_t high, std::uint32_t below) noexcept {
    std::uint32_t outside = 0, small = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t m = magnitude_bits(v[i]);
        const std::uint32_t top = static_cast<std::uint32_t>(m >> 32);
        const std::uint32_t nonzero = (top | static_cast<std::uint32_t>(m)) != 0;
        outside |= nonzero & (top - low >= high - low);  // top < low or top >= high, unsigned
        small |= nonzero & (top < below);
    }
    return {outside == 0, small != 0};
}

}  // namespace
}  // namespace quenoril::detail
