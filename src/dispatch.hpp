// The rank paths compiled into this build, how a call picks one, and the call itself.
// Internal: the tests use this to run every path the CPU supports; the module exports none of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu_features.hpp"
#include "paths/problem.hpp"

namespace quenoril::detail {

struct RankPath {
    const char* name;
    bool (*runs_on)(const CpuFeatures& cpu) noexcept;  // can a CPU and OS with these run it?
    void (*ranks)(const RankProblem&) noexcept;
    std::size_t (*workspace_doubles)(std::size_t p) noexcept;

    // Asks this CPU (CPUID); for tests and benchmarks, which look at one path at a time.
    bool supported() const noexcept { return runs_on(cpu_features()); }
};

struct RankPaths {
    const RankPath* begin;
    const RankPath* end;
};

// Every path in this build, fastest first. The last one is the sequential loop, which every
// CPU runs and which handles overlapping storage.
RankPaths rank_paths() noexcept;
const RankPath& sequential_path() noexcept;
// The architecture's baseline vector path, which every CPU of it runs (SSE2 on x86-64,
// Advanced SIMD on AArch64, the portable blocks elsewhere).
const RankPath& baseline_path() noexcept;

// A call of at most this much work is too small to repay asking the CPU for its wider paths
// (three CPUID instructions, which a virtual machine traps: 3 to 4 microseconds there) and
// takes the baseline path without asking. The work is n * n * (p + 2): each pair costs its p
// coordinates and, about two coordinates' worth, a square root and a division. Measured on a
// virtual AMD EPYC (Zen 3), the AVX2 paths with the asking break even near this bound for p
// from 1 to 16; on either side of it the other choice would gain 2 microseconds at most.
inline constexpr std::uint64_t small_call_work = 5120;
bool is_small_call(std::size_t n, std::size_t p) noexcept;

// The path a call takes: the sequential loop when r (r_rows by p) overlaps x or w, p is very
// large or there is a single point; the baseline path for a small call; otherwise the fastest
// path this CPU supports. Without r_rows, r is n by p.
const RankPath& choose_path(const double* x, const double* w, std::size_t n, std::size_t p,
                            const double* r, std::size_t r_rows) noexcept;
const RankPath& choose_path(const double* x, const double* w, std::size_t n, std::size_t p,
                            const double* r) noexcept;

// Is [row_begin, row_end) a non-empty range of the n rows, with p >= 1? Otherwise a call does
// nothing at all.
bool valid_rows(std::int32_t n, std::int32_t p, std::int32_t row_begin,
                std::int32_t row_end) noexcept;

// One whole call on the given path: takes the working storage from the C heap (returning with
// r untouched if it cannot), forms the weight total, runs the path and releases the storage.
void ranks_on_path(const RankPath& path, const double* x, const double* w, std::int32_t n,
                   std::int32_t p, double* r) noexcept;

// The same for rows row_begin .. row_end - 1 of the whole sample, into the
// (row_end - row_begin)-by-p matrix r; an empty or out-of-range span does nothing.
void row_ranks_on_path(const RankPath& path, const double* x, const double* w, std::int32_t n,
                       std::int32_t p, std::int32_t row_begin, std::int32_t row_end,
                       double* r) noexcept;

}  // namespace quenoril::detail
