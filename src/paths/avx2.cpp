// AVX2 path: four lanes. This unit alone is compiled for AVX2.
#include "simd/avx2.hpp"

#include "paths/generic_ranks.hpp"
#include "paths/paths.hpp"

namespace quenoril::detail {

void avx2_ranks(const RankProblem& problem) noexcept { generic_ranks<Avx2Isa>(problem); }

}  // namespace quenoril::detail
