// The FMA quotient step of each FMA path of this build (paths/paths.def), from its unit.
#include "support/fma_quotients.hpp"

#include <iterator>

#include "paths/paths.hpp"

namespace quenoril::test {
namespace {

#define QUENORIL_PATH(name, family, needs, emulated)
#define QUENORIL_FMA_PATH(name, family, needs, emulated) \
    QUENORIL_ON_##family({#name, QUENORIL_RUNS_ON(needs), detail::name##_quotients},)
const FmaQuotientStep steps[] = {
#include "paths/paths.def"
};
#undef QUENORIL_FMA_PATH
#undef QUENORIL_PATH

}  // namespace

// Overwrites count with the table's length; the returned array is static, so the caller must not
// free it.
const FmaQuotientStep* fma_quotient_steps(std::size_t& count) {
    count = std::size(steps);
    return steps;
}

}  // namespace quenoril::test
