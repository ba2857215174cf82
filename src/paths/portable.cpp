// Portable path: the generic algorithm on single lanes, for any CPU.
#include "simd/portable.hpp"

#include "paths/generic_ranks.hpp"
#include "paths/paths.hpp"

namespace quenoril::detail {

void portable_ranks(const RankProblem& problem) noexcept { generic_ranks<PortableIsa>(problem); }

}  // namespace quenoril::detail
