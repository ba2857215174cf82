// The rank paths' entry points, one per translation unit, declared from the list of paths
// (paths/paths.def). Which one a call takes is decided in src/dispatch.cpp.
#pragma once

#include <cstddef>

#include "machine.hpp"
#include "paths/problem.hpp"

// QUENORIL_ON_<family>(...): its arguments in a build for that processor family, else nothing.
#if defined(__x86_64__)
#define QUENORIL_ON_x86_64(...) __VA_ARGS__
#define QUENORIL_ON_aarch64(...)
#define QUENORIL_ON_other(...)
#elif defined(__aarch64__)
#define QUENORIL_ON_x86_64(...)
#define QUENORIL_ON_aarch64(...) __VA_ARGS__
#define QUENORIL_ON_other(...)
#else
#define QUENORIL_ON_x86_64(...)
#define QUENORIL_ON_aarch64(...)
#define QUENORIL_ON_other(...) __VA_ARGS__
#endif

// QUENORIL_RUNS_ON(needs): a path's feature test, from its `needs` in the list.
#define QUENORIL_RUNS_ON(needs)                                                        \
    []([[maybe_unused]] const ::quenoril::detail::CpuFeatures& cpu) noexcept -> bool { \
        return needs;                                                                  \
    }

namespace quenoril::detail {

void sequential_ranks(const RankProblem& problem) noexcept;
// The generic algorithm on single lanes: in the table on processors without a vector path of
// their own, and in the tests everywhere (as a second plain-arithmetic path).
void portable_ranks(const RankProblem& problem) noexcept;

#define QUENORIL_PATH(name, family, needs, emulated) \
    QUENORIL_ON_##family(void name##_ranks(const RankProblem& problem) noexcept;)
// q[i] = RN(a[i] / b[i]) through the path's FMA quotient step with one hardware reciprocal,
// for b[i] > 0 and operands inside the FMA window: the step alone, for the tests.
#define QUENORIL_FMA_PATH(name, family, needs, emulated) \
    QUENORIL_PATH(name, family, needs, emulated)         \
    QUENORIL_ON_##family(void name##_quotients(const double* a, const double* b, double* q, \
                                               std::size_t count) noexcept;)
#include "paths/paths.def"
#undef QUENORIL_FMA_PATH
#undef QUENORIL_PATH

#if defined(__x86_64__)
// The avx2 path's loops without FMA quotients, the sign kernel and the hardware divisions
// (PlainLoops), which the avx2_fma path runs as its own: Avx2FmaIsa is Avx2Isa with the FMA
// members added, so compiled again for it they would be the same instructions.
void avx2_sign_ranks(const RankProblem& problem) noexcept;
void avx2_hardware_ranks(const RankProblem& problem) noexcept;
#endif

}  // namespace quenoril::detail
