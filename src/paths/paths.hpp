// The rank paths compiled into this build and how a call picks one. Internal: the tests use
// this to run every path the CPU supports; the module exports none of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "paths/problem.hpp"

namespace quenoril::detail {

struct RankPath {
    const char* name;
    bool (*supported)() noexcept;                  // can this CPU and OS run it?
    void (*ranks)(const RankProblem&) noexcept;
    std::size_t (*workspace_doubles)(std::size_t p) noexcept;
};

struct RankPaths {
    const RankPath* begin;
    const RankPath* end;
};

// Every path in this build, fastest first. The last one is the sequential loop, which every
// CPU runs and which handles overlapping storage.
RankPaths rank_paths() noexcept;
const RankPath& sequential_path() noexcept;

// The path a call takes: the sequential loop when r (r_rows by p) overlaps x or w or p is
// very large, otherwise the fastest path this CPU supports.
const RankPath& choose_path(const double* x, const double* w, std::size_t n, std::size_t p,
                            const double* r, std::size_t r_rows) noexcept;

// One whole call on the given path: takes the working storage (returning with r untouched if
// it cannot), forms the weight total, runs the path and releases the storage.
void ranks_on_path(const RankPath& path, const double* x, const double* w, std::int32_t n,
                   std::int32_t p, double* r) noexcept;

// The same for rows row_begin .. row_end - 1 of the whole sample, into the
// (row_end - row_begin)-by-p matrix r; an empty or out-of-range span does nothing.
void row_ranks_on_path(const RankPath& path, const double* x, const double* w, std::int32_t n,
                       std::int32_t p, std::int32_t row_begin, std::int32_t row_end,
                       double* r) noexcept;

// The paths' entry points, one per translation unit.
void sequential_ranks(const RankProblem& problem) noexcept;
void portable_ranks(const RankProblem& problem) noexcept;
#if defined(__x86_64__) || defined(_M_X64)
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
