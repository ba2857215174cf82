// AVX2 path: four lanes. Only the functions of this unit's target region are compiled for AVX2.
#include <immintrin.h>

#include <cstddef>

#include "machine.hpp"
#include "paths/paths.hpp"
#include "paths/problem.hpp"
#include "paths/sign_window.hpp"
#include "paths/target.hpp"

QUENORIL_TARGET_BEGIN("avx2")

#include "paths/generic_ranks.hpp"
#include "simd/avx2.hpp"

namespace quenoril::detail {

void avx2_ranks(const RankProblem& problem) noexcept { generic_ranks<Avx2Isa>(problem); }

void avx2_sign_ranks(const RankProblem& problem) noexcept { PlainLoops<Avx2Isa>::sign(problem); }

void avx2_hardware_ranks(const RankProblem& problem) noexcept {
    PlainLoops<Avx2Isa>::hardware(problem);
}

}  // namespace quenoril::detail

QUENORIL_TARGET_END
