// Scans of binary64 values by the bits of their magnitudes, for the units that choose a call's
// loop (paths/sign_window.cpp, paths/fma_window.cpp). Bit tests only, so that no value (a
// signalling NaN included) raises a flag.
//
// The magnitude bits of a double order as the magnitudes do: the zeros at 0, the subnormals,
// the normals, the infinity, then the NaNs above it. A window [low, high) of magnitudes is
// therefore the window [magnitude_bits(low), magnitude_bits(high)) of bits.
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
// Past every magnitude, NaNs included: a window [low, past_every_magnitude) has no top edge.
constexpr std::uint64_t past_every_magnitude = std::uint64_t{1} << 63;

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

}  // namespace
}  // namespace quenoril::detail
