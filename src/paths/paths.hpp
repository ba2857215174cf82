// The rank paths' entry points, one per translation unit. Which one a call takes is decided in
// src/dispatch.cpp.
#pragma once

#include "paths/problem.hpp"

namespace quenoril::detail {

void sequential_ranks(const RankProblem& problem) noexcept;
// The generic algorithm on single lanes: in the table on processors without a vector path of
// their own, and in the tests everywhere (as a second plain-arithmetic path).
void portable_ranks(const RankProblem& problem) noexcept;
#if defined(__x86_64__)
void sse2_ranks(const RankProblem& problem) noexcept;
void avx2_ranks(const RankProblem& problem) noexcept;
void avx2_fma_ranks(const RankProblem& problem) noexcept;
void avx512_ranks(const RankProblem& problem) noexcept;
#endif
#if defined(__aarch64__)
void neon_ranks(const RankProblem& problem) noexcept;
#endif

}  // namespace quenoril::detail
