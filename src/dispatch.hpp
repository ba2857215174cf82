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
// the query costs nanoseconds (glibc's copy: 8.2 ns; docs/speed.md, with the CPU): the fastest
// path with its query overtakes the baseline path between n = 10 and 11 at p = 1 (the sign
// kernels), between 4 and 5 at p = 2 to 4, near 4 at p = 5 and 6 and between 2 and 3 from
// p = 7 on. That crossing does not follow the work per pair, which grows with p, because the
// fixed costs grow with p too.
inline constexpr std::uint64_t baseline_pairs(std::size_t p) noexcept {
    return p <= 1 ? 100 : p <= 4 ? 16 : p <= 6 ? 9 : 4;
}

// Past those pairs, a call of at most this much work (small_call_bound) still takes the
// baseline path where asking the CPU costs more than the faster path would save. Each route of
// the query has its own bound, measured on one machine so far (docs/speed.md gives the figures
// with their CPU). Where the features cost nanoseconds to read there is none: baseline_pairs
// is the crossing. Where each CPUID leaf traps to a hypervisor (about 3.4 us a leaf there) the
// query's cost over what the fastest path saves per pair sets it: three leaves on the CPUID
// route; on Windows two where the OS does not report AVX-512 (as under Wine), one where it
// does, for which this bound is high. The crossings from p = 2 on agree in units; at p = 1,
// where the sign kernel on avx512 runs about 4 times as fast as on sse2 (7 to 8 times from
// p = 2 on), a unit saves less, and the crossing comes at 1.7 times the work: a bound of its
// own.
#if defined(QUENORIL_FEATURES_FROM_CPUID)
inline constexpr std::uint64_t small_call_work = 24576;
inline constexpr std::uint64_t small_sign_call_work = 43008;  // at p = 1
#elif defined(QUENORIL_FEATURES_FROM_WINDOWS)
inline constexpr std::uint64_t small_call_work = 16384;
inline constexpr std::uint64_t small_sign_call_work = 28672;  // at p = 1
#else
inline constexpr std::uint64_t small_call_work = 0;
inline constexpr std::uint64_t small_sign_call_work = 0;  // at p = 1
#endif

// The small-call bound at p coordinates past baseline_pairs, in units of pair_work.
inline constexpr std::uint64_t small_call_bound(std::size_t p) noexcept {
    return p <= 1 ? small_sign_call_work : small_call_work;
}

// Is ranking `rows` points against n points of p coordinates a small call?
bool is_small_call(std::size_t rows, std::size_t n, std::size_t p) noexcept;

// The path a call takes: the sequential loop when r overlaps x, w or the points ranked, p is
// very large or the call is a single pair; the baseline path for a small call; otherwise the
// fastest path this CPU supports.
const RankPath& choose_path(const double* x, const double* w, std::size_t n, std::size_t p,
                            const RankedRows& rows, const double* r) noexcept;

}  // namespace quenoril::detail
