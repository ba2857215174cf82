// The rank paths' entry points, one per translation unit. Which one a call takes is decided in
// src/dispatch.cpp.
#pragma once

#include <cstddef>

#include "paths/problem.hpp"

namespace quenoril::detail {

void sequential_ranks(const RankProblem& problem) noexcept;
void portable_ranks(const RankProblem& problem) noexcept;
#if defined(__x86_64__)
void sse2_ranks(const RankProblem& problem) noexcept;
void avx2_ranks(const RankProblem& problem) noexcept;
void avx2_fma_ranks(const RankProblem& problem) noexcept;

// The FMA quotient step alone, for testing it against hardware division: q[i] = a[i] / b[i]
// through one hardware reciprocal, for b[i] > 0 and operands inside the kernel's window.
void avx2_fma_quotients(const double* a, const double* b, double* q, std::size_t count) noexcept;
#endif
#if defined(__aarch64__)
void neon_ranks(const RankProblem& problem) noexcept;
#endif

}  // namespace quenoril::detail
