// AVX2 path with exact FMA quotients. Only the functions of this unit's target region are
// compiled for AVX2 and FMA; the loops without FMA quotients are the avx2 path's.
#include <immintrin.h>

#include <cstddef>

#include "paths/fma_window.hpp"
#include "paths/paths.hpp"
#include "paths/problem.hpp"
#include "paths/sign_window.hpp"
#include "paths/target.hpp"

QUENORIL_TARGET_BEGIN("avx2,fma")

#include "paths/fma_ranks.hpp"
#include "paths/quotient_step.hpp"
#include "simd/avx2_fma.hpp"

namespace quenoril::detail {
namespace {

// Outside the FMA loops, the avx2 path's own code (paths/paths.hpp says why).
struct Avx2Loops {
    static void sign(const RankProblem& problem) { avx2_sign_ranks(problem); }
    static void hardware(const RankProblem& problem) { avx2_hardware_ranks(problem); }
};

}  // namespace

void avx2_fma_ranks(const RankProblem& problem) noexcept {
    fma_generic_ranks<Avx2FmaIsa, Avx2Loops>(problem);
}

void avx2_fma_quotients(const double* a, const double* b, double* q, std::size_t count) noexcept {
    quotient_step<Avx2FmaIsa>(a, b, q, count);
}

}  // namespace quenoril::detail

QUENORIL_TARGET_END
