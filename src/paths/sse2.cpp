// SSE2 path: two lanes; the x86-64 baseline, which every x86-64 CPU runs.
#include "paths/generic_ranks.hpp"
#include "paths/paths.hpp"
#include "simd/sse2.hpp"

namespace quenoril::detail {

void sse2_ranks(const RankProblem& problem) noexcept { generic_ranks<Sse2Isa>(problem); }

}  // namespace quenoril::detail
