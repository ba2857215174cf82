// Two binary64 lanes in SSE2, which every x86-64 CPU has. DIVPD and SQRTPD round each lane
// exactly as DIVSD and SQRTSD do.
#pragma once

#include <emmintrin.h>

#include <cstddef>

namespace quenoril {
namespace {

struct Sse2Isa {
    using vec = __m128d;
    using mask = __m128d;
    static constexpr bool exact_fma_quotients = false;
    static constexpr std::size_t lanes = 2;

    static vec load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, vec v) { _mm_storeu_pd(p, v); }
    static vec broadcast(double v) { return _mm_set1_pd(v); }
    static vec zero() { return _mm_setzero_pd(); }
    static vec add(vec a, vec b) { return _mm_add_pd(a, b); }
    static vec sub(vec a, vec b) { return _mm_sub_pd(a, b); }
    static vec mul(vec a, vec b) { return _mm_mul_pd(a, b); }
    static vec div(vec a, vec b) { return _mm_div_pd(a, b); }
    static vec sqrt(vec a) { return _mm_sqrt_pd(a); }
    // CMPNEQPD is the unordered not-equal: true for NaN. A quiet compare raises nothing for
    // quiet NaNs, like the scalar `len != 0`.
    static mask nonzero(vec a) { return _mm_cmpneq_pd(a, _mm_setzero_pd()); }
    static vec select(mask m, vec if_true, vec if_false) {
        return _mm_or_pd(_mm_and_pd(m, if_true), _mm_andnot_pd(m, if_false));
    }
    // a < b. CMPLTPD signals invalid on a quiet NaN; the sign kernel calls it on finite
    // values only.
    static mask less(vec a, vec b) { return _mm_cmplt_pd(a, b); }
    // v where m is set, +0 elsewhere.
    static vec keep(mask m, vec v) { return _mm_and_pd(m, v); }
};

}  // namespace
}  // namespace quenoril
