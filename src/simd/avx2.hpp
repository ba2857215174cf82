// Four binary64 lanes in 256-bit AVX registers. Only AVX instructions are needed for doubles;
// the dispatcher offers the path where the CPU has AVX2. Its bits rely on nothing about the
// core: VDIVPD and VSQRTPD round each lane exactly as the scalar instructions do. Its speed
// relies only on a 256-bit operation costing no more than two 128-bit ones, which also holds
// where a core splits it into two halves (AMD Zen 1, for one); cores with full-width units
// take it in one.
#pragma once

#include <immintrin.h>

#include <cstddef>

namespace quenoril {
namespace {

struct Avx2Isa {
    using vec = __m256d;
    using mask = __m256d;
    static constexpr bool exact_fma_quotients = false;
    static constexpr std::size_t lanes = 4;

    static vec load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, vec v) { _mm256_storeu_pd(p, v); }
    static vec broadcast(double v) { return _mm256_set1_pd(v); }
    static vec zero() { return _mm256_setzero_pd(); }
    static vec add(vec a, vec b) { return _mm256_add_pd(a, b); }
    static vec sub(vec a, vec b) { return _mm256_sub_pd(a, b); }
    static vec mul(vec a, vec b) { return _mm256_mul_pd(a, b); }
    static vec div(vec a, vec b) { return _mm256_div_pd(a, b); }
    static vec sqrt(vec a) { return _mm256_sqrt_pd(a); }
    // Unordered, non-signalling not-equal: true for NaN, raises nothing for quiet NaNs.
    static mask nonzero(vec a) { return _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_NEQ_UQ); }
    static vec select(mask m, vec if_true, vec if_false) {
        return _mm256_blendv_pd(if_false, if_true, m);
    }
    // Ordered, non-signalling a < b.
    static mask less(vec a, vec b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    // v where m is set, +0 elsewhere.
    static vec keep(mask m, vec v) { return _mm256_and_pd(m, v); }
};

}  // namespace
}  // namespace quenoril
