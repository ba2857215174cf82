// Two binary64 lanes in Advanced SIMD, which every AArch64 CPU has. FDIV and FSQRT on vectors
// round each lane exactly as the scalar instructions do. AArch64 has no separate multiply-add
// rounding here: the generic algorithm writes a multiply and an add, and -ffp-contract=off
// keeps the compiler from fusing them into FMLA.
#pragma once

#include <arm_neon.h>

#include <cstddef>

namespace quenoril {
namespace {

struct NeonIsa {
    using vec = float64x2_t;
    using mask = uint64x2_t;
    static constexpr bool exact_fma_quotients = false;
    static constexpr std::size_t lanes = 2;

    static vec load(const double* p) { return vld1q_f64(p); }
    static void store(double* p, vec v) { vst1q_f64(p, v); }
    static vec broadcast(double v) { return vdupq_n_f64(v); }
    static vec zero() { return vdupq_n_f64(+0.0); }
    static vec add(vec a, vec b) { return vaddq_f64(a, b); }
    static vec sub(vec a, vec b) { return vsubq_f64(a, b); }
    static vec mul(vec a, vec b) { return vmulq_f64(a, b); }
    static vec div(vec a, vec b) { return vdivq_f64(a, b); }
    static vec sqrt(vec a) { return vsqrtq_f64(a); }
    // Not (a == 0): true for NaN, as the scalar `len != 0` is. FCMEQ is a quiet comparison
    // (the ordered ones, FCMGT and the like, raise invalid for any NaN); it raises nothing for
    // quiet NaNs.
    static mask nonzero(vec a) {
        const uint64x2_t zero_lanes = vceqq_f64(a, vdupq_n_f64(0.0));
        return vreinterpretq_u64_u32(vmvnq_u32(vreinterpretq_u32_u64(zero_lanes)));
    }
    static vec select(mask m, vec if_true, vec if_false) { return vbslq_f64(m, if_true, if_false); }
    // a < b. FCMGT signals invalid on any NaN; the sign kernel calls it on finite values only.
    static mask less(vec a, vec b) { return vcltq_f64(a, b); }
    // v where m is set, +0 elsewhere.
    static vec keep(mask m, vec v) {
        return vreinterpretq_f64_u64(vandq_u64(m, vreinterpretq_u64_f64(v)));
    }
};

}  // namespace
}  // namespace quenoril
