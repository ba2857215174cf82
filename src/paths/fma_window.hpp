// Which loop a call takes on the paths with exact FMA quotients (avx2_fma, avx512), chosen once
// per call from one look at the call's data and environment, by a unit compiled once for every
// CPU (the loops themselves are in paths/fma_ranks.hpp):
//   sign        p = 1 inside the sign kernel's window (paths/sign_window.hpp)
//   pipelined   every weight and every pair's length inside the window below: software
//               pipelines across k, no per-pair check at all
//   checked     the caller's mode and the total allow FMA quotients, but the data may leave the
//               window: per point k, the weight and the block's lengths are checked, and the
//               hardware divisions take the point when any is outside
//   guarded     checked, and each difference too (only calls whose sample or points ranked
//               hold non-zero coordinates below 2^-247 need it)
//   hardware    otherwise: the divider, as on the paths without FMA
//
// The quotients stay exact for divisors and weights in [2^-200, 2^200] (derived at the top of
// simd/avx2_fma.hpp), and are used only when the caller's environment rounds to nearest
// without flushing (machine.hpp). How the data is scanned: paths/fma_window.cpp.
#pragma once

#include "paths/problem.hpp"

namespace quenoril::detail {

inline constexpr double fma_window_low = 0x1p-200;
inline constexpr double fma_window_high = 0x1p200;

enum class FmaLoop { sign, pipelined, checked, guarded, hardware };

// What a call fixes for the FMA quotients.
struct TotalDivisor {
    double magnitude;   // |S|
    double reciprocal;  // RN(1 / |S|)
    double sign;        // the sign of S, folded into the weights
};

struct FmaChoice {
    FmaLoop loop;
    TotalDivisor divisor;  // pipelined, checked and guarded; all ones for the others
};

FmaChoice choose_fma_loop(const RankProblem& problem) noexcept;

}  // namespace quenoril::detail
