// The rank paths of this build and the choice of one for a call. Nothing here keeps state: the
// choice is made afresh on every call, from the call's shape and, past the small-call bound,
// one reading of the CPU's features (machine.hpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine.hpp"
#include "paths/problem.hpp"

namespace quenoril::detail {

struct RankPath {
    const char* name;
    bool (*runs_on)(const CpuFeatures& cpu) noexcept;  // can a CPU and OS with these run it?
    void (*ranks)(const RankProblem&) noexcept;
    std::size_t (*workspace_doubles)(std::size_t p) noexcept;
};

// The table, fastest first. The first path that every CPU runs is the baseline: SSE2 on
// x86-64, Advanced SIMD on AArch64, the portable blocks elsewhere. The last is the sequential
// loop, which every CPU runs and which handles overlapping storage.
extern const RankPath path_table[];
extern const std::size_t path_count;

const RankPath& sequential_path() noexcept;
const RankPath& baseline_path() noexcept;

// A call of at most this much work takes the baseline path without asking the CPU for its
// wider paths. The work is n * n * (p + 2): each pair costs its p coordinates and, about two
// coordinates' worth, a square root and a division. A tuning constant of the machines measured
// (dispatch.cpp says which and what): where the CPU's features are cheap to read, the bound is
// where the wider paths start to win; where reading them traps to a hypervisor, it is where
// they repay the trap.
inline constexpr std::uint64_t small_call_work = 5120;
bool is_small_call(std::size_t n, std::size_t p) noexcept;

// The path a call takes: the sequential loop when r (r_rows by p) overlaps x or w, p is very
// large or there is a single point; the baseline path for a small call; otherwise the fastest
// path this CPU supports.
const RankPath& choose_path(const double* x, const double* w, std::size_t n, std::size_t p,
                            const double* r, std::size_t r_rows) noexcept;

}  // namespace quenoril::detail
