// Eight binary64 lanes in 512-bit AVX-512 registers, with the exact FMA quotients of
// simd/avx2_fma.hpp (the same sequence, the same window; the argument is written there once).
//
// AVX-512 Foundation alone: 512-bit arithmetic, division, square root and multiply-add on
// doubles, compares into opmask registers, and blends and zeroing moves under a mask are all
// in it; DQ, VL and BW add nothing this path uses. The compiler may use the opmask
// instructions that AVX512F has (16-bit KMOVW, KORW, KORTESTW) for the 8-lane masks.
//
// Every operation here is the plain form, in the caller's MXCSR: no embedded rounding and no
// suppress-all-exceptions forms, which would override the caller's rounding mode and flags.
// VDIVPD, VSQRTPD and the multiply-adds round each lane exactly as the 256-bit forms do.
#pragma once

#include <immintrin.h>

#include <cstddef>


namespace quenoril {
namespace {

struct Avx512Isa {
    using vec = __m512d;
    using mask = __mmask8;
    static constexpr bool exact_fma_quotients = true;
    static constexpr std::size_t lanes = 8;
    // Vectors per block of the two-coordinate pipeline (paths/fma_ranks.hpp): three measured
    // faster than four here, where the four-lane path wants four (docs/speed.md, "Blocks and
    // tails").
    static constexpr std::size_t two_coordinate_block_vectors = 3;
    // And of the three-coordinate one: three measured no faster than two here.
    static constexpr std::size_t three_coordinate_block_vectors = 2;
    // The fewest coordinates that take the wide pipeline (paths/fma_ranks.hpp): 6 and 7 measured
    // faster there than in the narrow one, 5 not.
    static constexpr std::size_t wide_pipeline_coordinates = 6;

    static vec load(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, vec v) { _mm512_storeu_pd(p, v); }
    static vec broadcast(double v) { return _mm512_set1_pd(v); }
    static vec zero() { return _mm512_setzero_pd(); }
    static vec add(vec a, vec b) { return _mm512_add_pd(a, b); }
    static vec sub(vec a, vec b) { return _mm512_sub_pd(a, b); }
    static vec mul(vec a, vec b) { return _mm512_mul_pd(a, b); }
    static vec div(vec a, vec b) { return _mm512_div_pd(a, b); }
    // The zero-masking form under a mask of every lane is the plain square root (the compilers
    // emit a plain VSQRTPD for it). It is spelt so because GCC 12's _mm512_sqrt_pd passes a
    // self-initialised variable as the unused merge source, which its uninitialised-value
    // warnings report wherever the intrinsic is inlined (GCC bug 105593, fixed in GCC 13).
    static vec sqrt(vec a) { return _mm512_maskz_sqrt_pd(static_cast<mask>(0xFF), a); }
    // Unordered, non-signalling not-equal: true for NaN, raises nothing for quiet NaNs.
    static mask nonzero(vec a) { return _mm512_cmp_pd_mask(a, _mm512_setzero_pd(), _CMP_NEQ_UQ); }
    static vec select(mask m, vec if_true, vec if_false) {
        return _mm512_mask_blend_pd(m, if_false, if_true);
    }
    // Ordered, non-signalling a < b.
    static mask less(vec a, vec b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
    // v where m is set, +0 elsewhere.
    static vec keep(mask m, vec v) { return _mm512_maskz_mov_pd(m, v); }

    // RN(a / b) for b > 0 in the window, given y = RN(1 / b).
    static vec quotient(vec a, vec b, vec y) {
        const vec q0 = _mm512_mul_pd(a, y);
        const vec e = _mm512_fmsub_pd(b, q0, a);
        return _mm512_fnmadd_pd(e, y, q0);
    }

    // Lanes whose difference is non-zero but below 2^-300 (its square below 2^-600).
    static mask tiny_nonzero(vec diff, vec square) {
        const mask small = _mm512_cmp_pd_mask(square, _mm512_set1_pd(0x1p-600), _CMP_LT_OQ);
        const mask zero = _mm512_cmp_pd_mask(diff, _mm512_setzero_pd(), _CMP_EQ_OQ);
        return static_cast<mask>(small & ~zero);
    }

    // Lanes outside [low, high], NaN included. Quiet compares: no flag.
    static mask outside(vec v, double low, double high) {
        return static_cast<mask>(_mm512_cmp_pd_mask(v, _mm512_set1_pd(low), _CMP_NGE_UQ) |
                                 _mm512_cmp_pd_mask(v, _mm512_set1_pd(high), _CMP_NLE_UQ));
    }

    static mask no_lanes() { return 0; }
    static mask either(mask a, mask b) { return static_cast<mask>(a | b); }
    static bool any(mask m) { return m != 0; }
};

}  // namespace
}  // namespace quenoril
