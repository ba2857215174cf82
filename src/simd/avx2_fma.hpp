// AVX2 with FMA: the four-lane path whose divisions by the length and by the weight total
// run on the multiply-add units instead of the divider.
//
// Exact quotients from one reciprocal (Markstein, IBM J. R&D 1990; Brisebarre, Muller and
// Raina, IEEE Trans. Computers 2004; Muller et al., Handbook of Floating-Point Arithmetic,
// division with an FMA). Let y = RN(1/b), a correctly rounded hardware reciprocal, and
//     q0 = RN(a * y)            within one ulp of a/b
//     e  = b * q0 - a           exact (the remainder of a faithful quotient), one FMA
//     q  = RN(q0 - e * y)       one FMA
// Then q = RN(a/b) exactly, provided the rounding is to nearest and nothing leaves the normal
// range: a, b and y normal, the remainder e not subnormal (|a| well above 2^-969), and the
// quotient far from both overflow and the subnormals (its correction e*y must stay normal).
// In the directed modes the sequence is not correctly rounded, and with flush-to-zero or
// denormals-are-zero set the plain division would not be either, so the FMA quotients are
// used only when MXCSR holds round-to-nearest with FTZ and DAZ clear (checked once per call;
// otherwise the call takes the hardware divisions, whose bits follow the caller's mode).
//
// The kernel keeps every quotient well inside those limits with cheap guards (per call for the
// total, per point for the weight, per pair for the length, per coordinate for the
// difference); anything outside the window takes the hardware division. The window,
// [2^-200, 2^200] for divisors, weights and non-zero differences, leaves quotients in
// [2^-800, 2^400], hundreds of binades from trouble, while ordinary data never leaves it.
//
// Signed zeros: with b > 0 this arrangement of the remainder (b*q0 - a rather than a - b*q0)
// gives a zero numerator the correctly signed zero quotient, so zeros need no guard. The
// kernel always divides by a positive b: lengths are positive, and a negative total is divided
// as |S| with its sign folded into the weight (RN(t/S) = RN(-t/|S|) under round-to-nearest).
//
// These multiply-adds are written out explicitly; the compiler's own contraction stays off.
#pragma once

#include <immintrin.h>

#include <cstddef>

#include "simd/avx2.hpp"

namespace quenoril {
namespace {

struct Avx2FmaIsa : Avx2Isa {
    static constexpr bool exact_fma_quotients = true;

    // The window of divisors, weights and non-zero numerators that keep the quotients exact.
    static constexpr double window_low = 0x1p-200;
    static constexpr double window_high = 0x1p200;

    static bool exact_mode() noexcept {
        // MXCSR: rounding control (bits 13-14) to nearest, FTZ (bit 15) and DAZ (bit 6) clear.
        return (_mm_getcsr() & 0xE040u) == 0;
    }

    // RN(a / b) for b > 0 in the window, given y = RN(1 / b).
    static vec quotient(vec a, vec b, vec y) {
        const vec q0 = _mm256_mul_pd(a, y);
        const vec e = _mm256_fmsub_pd(b, q0, a);
        return _mm256_fnmadd_pd(e, y, q0);
    }

    // Lanes whose difference is non-zero but below the window (its square below 2^-400).
    static mask tiny_nonzero(vec diff, vec square) {
        const vec zero = _mm256_setzero_pd();
        return _mm256_andnot_pd(_mm256_cmp_pd(diff, zero, _CMP_EQ_OQ),
                                _mm256_cmp_pd(square, _mm256_set1_pd(0x1p-400), _CMP_LT_OQ));
    }

    // Lanes outside [window_low, window_high], NaN included. Quiet compares: no flag.
    static mask outside_window(vec v) {
        return _mm256_or_pd(_mm256_cmp_pd(v, _mm256_set1_pd(window_low), _CMP_NGE_UQ),
                            _mm256_cmp_pd(v, _mm256_set1_pd(window_high), _CMP_NLE_UQ));
    }

    static mask no_lanes() { return _mm256_setzero_pd(); }
    static mask either(mask a, mask b) { return _mm256_or_pd(a, b); }
    static bool any(mask m) { return _mm256_movemask_pd(m) != 0; }
};

}  // namespace
}  // namespace quenoril
