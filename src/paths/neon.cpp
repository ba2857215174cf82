// NEON path: two lanes of Advanced SIMD; the AArch64 baseline, so no dispatch is needed.
#include "simd/neon.hpp"

#include "paths/generic_ranks.hpp"
#include "paths/paths.hpp"

namespace quenoril::detail {

void neon_ranks(const RankProblem& problem) noexcept { generic_ranks<NeonIsa>(problem); }

}  // namespace quenoril::detail
