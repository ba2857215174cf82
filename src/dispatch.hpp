// The rank paths of this build and the choice of one for a call. Nothing here keeps state: the
// choice is made afresh on every call, from the call's shape and, past the small-call bound,
// one reading of the CPU's features (machine.hpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine.hpp"
#include "paths/problem.hpp"
#include "ranked_rows.hpp"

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

// The work of a call, in units of about what one pair costs the fastest paths at p = 1: the
// sign kernel's compares and adds there; at p >= 2 a pair costs about 2 * (p + 1) units, its p
// coordinates and, about one coordinate's worth each, a square root and a division (as the
// FMA paths' times per pair in docs/speed.md bear out). The counts are bounded before they are
// multiplied (is_small_call), so that nothing wraps.
inline constexpr std::uint64_t pair_work(std::size_t p) noexcept {
    return p <= 1 ? 1 : 2 * (static_cast<std::uint64_t>(p) + 1);
}

// A call of at most this many pairs takes the baseline path on every route: below them the
// fastest paths' fixed costs (a staged vector of lanes mostly unused, the FMA window's scan of
// the data, the wider units' latencies) exceed the baseline path's whole work. Measured where
// the query costs nanoseconds (docs/speed.md, with the CPU): the fastest path with its query
// overtakes the baseline path between n = 10 and 11 at p = 1 (the sign kernels), between 4 and
// 5 at p = 2 to 4, near 4 at p = 5 and 6 and between 2 and 3 from p = 7 on. That crossing does
// not follow the work per pair, which grows with p, because the fixed costs grow with p too.
inline constexpr std::uint64_t baseline_pairs(std::size_t p) noexcept {
    return p <= 1 ? 100 : p <= 4 ? 16 : p <= 6 ? 9 : 4;
}

// Past those pairs, a call of at most this much work still takes the baseline path where
// asking the CPU costs more than the faster path saves: where each read traps to a hypervisor
// (microseconds a CPUID leaf), about where the wider paths with one trapped leaf overtake the
// baseline path. Where the features cost nanoseconds to read (glibc's copy: 8.2 ns) the
// crossing is baseline_pairs' alone.
inline constexpr std::uint64_t small_call_work = cpu_features_are_cheap ? 0 : 16384;

// Is ranking `rows` points against n points of p coordinates a small call?
bool is_small_call(std::size_t rows, std::size_t n, std::size_t p) noexcept;

// The path a call takes: the sequential loop when r overlaps x, w or the points ranked, p is
// very large or the call is a single pair; the baseline path for a small call; otherwise the
// fastest path this CPU supports.
const RankPath& choose_path(const double* x, const double* w, std::size_t n, std::size_t p,
                            const RankedRows& rows, const double* r) noexcept;

}  // namespace quenoril::detail
