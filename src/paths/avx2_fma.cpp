// AVX2 path with exact FMA quotients. Only the functions of this unit's target region are
// compiled for AVX2 and FMA.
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

void avx2_fma_ranks(const RankProblem& problem) noexcept {
    fma_generic_ranks<Avx2FmaIsa>(problem);
}

void avx2_fma_quotients(const double* a, const double* b, double* q, std::size_t count) noexcept {
    quotient_step<Avx2FmaIsa>(a, b, q, count);
}

}  // namespace quenoril::detail

QUENORIL_TARGET_END
