// AVX-512 path: eight lanes with exact FMA quotients. Only the functions of this unit's target
// region are compiled for AVX-512 Foundation, the one AVX-512 extension the path uses (its
// 512-bit multiply-adds are part of it). The compilers take it to include AVX2, and Clang FMA
// too; the dispatcher asks for FMA, which the CPU query reports only with AVX2.
#include <immintrin.h>

#include <cstddef>

#include "paths/fma_window.hpp"
#include "paths/paths.hpp"
#include "paths/problem.hpp"
#include "paths/sign_window.hpp"
#include "paths/target.hpp"

QUENORIL_TARGET_BEGIN("avx512f")

#include "paths/fma_ranks.hpp"
#include "paths/quotient_step.hpp"
#include "simd/avx512.hpp"

namespace quenoril::detail {

void avx512_ranks(const RankProblem& problem) noexcept { fma_generic_ranks<Avx512Isa>(problem); }

void avx512_quotients(const double* a, const double* b, double* q, std::size_t count) noexcept {
    quotient_step<Avx512Isa>(a, b, q, count);
}

}  // namespace quenoril::detail

QUENORIL_TARGET_END
