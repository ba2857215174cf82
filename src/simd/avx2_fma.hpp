// AVX2 with FMA: the four-lane path whose divisions by the length and by the weight total
// run on the multiply-add units instead of the divider.
//
// Exact quotients from one reciprocal (Markstein, IBM J. R&D 1990; Muller et al., Handbook of
// Floating-Point Arithmetic, division with an FMA). Let y = RN(1/b), a correctly rounded
// hardware reciprocal, and
//     q0 = RN(a * y)
//     e  = RN(b * q0 - a)       one FMA
//     q  = RN(q0 - e * y)       one FMA
// The textbook argument assumes that q0 is within one ulp of a/b, so that the remainder
// b*q0 - a is representable and e is exact. That hypothesis does not always hold: for
// a = 0x1.ffffffffff94bp+0, b = 0x1.fffffffffffffp+0, q0 is a little more than one ulp from
// a/b and the remainder needs more than 53 bits, yet q is right. What backs the sequence is an
// exhaustive check (tests/small_format_test.cpp): run in exact integer arithmetic in every
// binary format of P = 5 to 14 significand bits, it gives RN(a/b) for every pair of
// significands, the pairs with a rounded remainder included (114,763 of the 2^26 at P = 14).
// Significands are all that matters as long as nothing leaves the normal range: a, b and y
// normal, the remainder not subnormal (|a| well above 2^-969), and the quotient far from both
// overflow and the subnormals (its correction e*y must stay normal).
// In the directed modes the sequence is not correctly rounded, and with flush-to-zero or
// denormals-are-zero set the plain division would not be either, so the FMA quotients are
// used only when MXCSR holds round-to-nearest with FTZ and DAZ clear (checked once per call;
// otherwise the call takes the hardware divisions, whose bits follow the caller's mode).
//
// The kernel keeps every quotient well inside those limits with cheap guards: per call the
// total, |S| in [2^-200, 2^200]; per point the weight, 0 or |w| in [2^-200, 2^200]; per pair
// the length, in [2^-200, 2^200]; and the non-zero differences, at least 2^-300 (checked per
// difference only in calls whose x holds non-zero values below 2^-247, the only source of
// smaller differences). Then d/len lies in [2^-500, 1], (d/len)*w in [2^-700, 2^200] and the
// term in [2^-900, 2^400]: every numerator far above 2^-969, every quotient and correction
// normal. Anything outside takes the hardware division; ordinary data never does.
//
// Signed zeros: with b > 0 this arrangement of the remainder (b*q0 - a rather than a - b*q0)
// gives a zero numerator the correctly signed zero quotient, so zeros need no guard. The
// kernel always divides by a positive b: lengths are positive, and a negative total is divided
// as |S| with its sign folded into the weight (RN(t/S) = RN(-t/|S|) under round-to-nearest).
//
// These multiply-adds are written out explicitly; the compiler's own contraction stays off.
// The pipelined and checked loops that use them are in paths/fma_ranks.hpp.
#pragma once

#include <immintrin.h>

#include <cstddef>

#include "simd/avx2.hpp"

namespace quenoril {
namespace {

struct Avx2FmaIsa : Avx2Isa {
    static constexpr bool exact_fma_quotients = true;
    // Vectors per block of the two-coordinate pipeline (paths/fma_ranks.hpp).
    static constexpr std::size_t two_coordinate_block_vectors = 4;
    // And of the three-coordinate one: three ran 4 to 5% faster than two on Zen 5
    // (docs/speed.md, "Blocks and tails").
    static constexpr std::size_t three_coordinate_block_vectors = 3;
    // The fewest coordinates that take the wide pipeline (paths/fma_ranks.hpp): 6 and 7 measured
    // faster there than in the narrow one, 5 not.
    static constexpr std::size_t wide_pipeline_coordinates = 6;

    // RN(a / b) for b > 0 in the window, given y = RN(1 / b).
    static vec quotient(vec a, vec b, vec y) {
        const vec q0 = _mm256_mul_pd(a, y);
        const vec e = _mm256_fmsub_pd(b, q0, a);
        return _mm256_fnmadd_pd(e, y, q0);
    }

    // Lanes whose difference is non-zero but below 2^-300 (its square below 2^-600).
    static mask tiny_nonzero(vec diff, vec square) {
        const vec zero = _mm256_setzero_pd();
        return _mm256_andnot_pd(_mm256_cmp_pd(diff, zero, _CMP_EQ_OQ),
                                _mm256_cmp_pd(square, _mm256_set1_pd(0x1p-600), _CMP_LT_OQ));
    }

    // Lanes outside [low, high], NaN included. Quiet compares: no flag.
    static mask outside(vec v, double low, double high) {
        return _mm256_or_pd(_mm256_cmp_pd(v, _mm256_set1_pd(low), _CMP_NGE_UQ),
                            _mm256_cmp_pd(v, _mm256_set1_pd(high), _CMP_NLE_UQ));
    }

    static mask no_lanes() { return _mm256_setzero_pd(); }
    static mask either(mask a, mask b) { return _mm256_or_pd(a, b); }
    static bool any(mask m) { return _mm256_movemask_pd(m) != 0; }
};

}  // namespace
}  // namespace quenoril
