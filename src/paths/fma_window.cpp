// The FMA paths' choice of loop (paths/fma_window.hpp). The scans read each coordinate of the
// sample and of the points ranked once, and each weight at most once, with bit tests only:
// nothing is raised here.
#include "paths/fma_window.hpp"

#include <cstddef>
#include <cstdint>

#include "machine.hpp"
#include "paths/magnitude_scan.hpp"
#include "paths/sign_window.hpp"

namespace quenoril::detail {
namespace {

// Each coordinate of the sample and of the points ranked, in one pass:
//
// Tiny: a non-zero difference of two doubles is at least 2^-300 in magnitude unless both are
// below 2^-247: the doubles from 2^-247 up are multiples of 2^-299 (their spacing at 2^-247) and
// the largest one below it is 2^-247 - 2^-300. So differences below 2^-300 can only come from
// non-zero coordinates below 2^-247, and only calls with such coordinates check each
// difference; ordinary data never pays for it.
//
// In the pair window, in place of the per-pair checks: if every coordinate is finite with every
// non-zero magnitude in [2^-147, 2^190), every non-zero difference is a multiple of 2^-199 (the
// spacing at 2^-147) and at most 2^191, so with up to 2^16 coordinates (max_vector_coordinates)
// every non-zero length lies in [2^-199, 2^199.5]: inside the window, as are the differences (at
// least 2^-199, far above the 2^-300 the quotients need).
MagnitudeScan scan_coordinates(const double* x, std::size_t count) noexcept {
    static_assert(max_vector_coordinates <= std::size_t{1} << 16);
    constexpr std::uint32_t pair_low = edge_top(0x1p-147), pair_high = edge_top(0x1p190);
    constexpr std::uint32_t tiny_below = edge_top(0x1p-247);
    return scan_magnitudes(x, count, pair_low, pair_high, tiny_below);
}

// Every weight 0 or of magnitude in [2^-200, 2^200] (the top edge included: 64-bit compares).
bool weights_in_window(const double* w, std::size_t n) noexcept {
    return zeros_or_magnitudes_in(w, n, magnitude_bits(fma_window_low),
                                  magnitude_bits(fma_window_high) + 1);
}

// The scan of the sample's coordinates and, where they are other points, of the rows ranked.
MagnitudeScan scan_points(const RankProblem& pr) noexcept {
    MagnitudeScan all = scan_coordinates(pr.x, pr.n * pr.p);
    if (ranks_own_rows(pr)) return all;
    for (std::size_t c = 0; c < pr.p; ++c) {
        const MagnitudeScan column =
            scan_coordinates(pr.y + c * pr.ldy + pr.row_begin, pr.row_end - pr.row_begin);
        all.zeros_or_inside &= column.zeros_or_inside;
        all.nonzero_below |= column.nonzero_below;
    }
    return all;
}

}  // namespace

FmaChoice choose_fma_loop(const RankProblem& pr) noexcept {
    FmaChoice choice{FmaLoop::hardware, {1.0, 1.0, 1.0}};
    const bool nearest = rounds_to_nearest_without_flushing();
    if (nearest && sign_window_holds(pr)) {
        choice.loop = FmaLoop::sign;
        return choice;
    }
    const double magnitude = __builtin_fabs(pr.total);
    // Quiet comparisons: a NaN total must not raise invalid here.
    if (!nearest || !__builtin_isgreaterequal(magnitude, fma_window_low) ||
        !__builtin_islessequal(magnitude, fma_window_high)) {
        return choice;
    }
    choice.divisor = {magnitude, 1.0 / magnitude, __builtin_signbit(pr.total) ? -1.0 : 1.0};
    const MagnitudeScan points = scan_points(pr);
    if (points.nonzero_below) {
        choice.loop = FmaLoop::guarded;
    } else if (points.zeros_or_inside && weights_in_window(pr.w, pr.n)) {
        choice.loop = FmaLoop::pipelined;
    } else {
        choice.loop = FmaLoop::checked;
    }
    return choice;
}

}  // namespace quenoril::detail
