// The path table and the choice of a path for a call.
#include "dispatch.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "paths/paths.hpp"

namespace quenoril::detail {
namespace {

bool always(const CpuFeatures&) noexcept { return true; }
// With few coordinates every path keeps its arrays as fixed-size locals (in registers where
// they fit), not in the workspace.
std::size_t sequential_workspace(std::size_t p) noexcept {
    return p <= max_register_coordinates ? 0 : 2 * p;
}
std::size_t vector_workspace(std::size_t p) noexcept {
    return p <= max_register_coordinates ? 0 : vector_workspace_doubles(p);
}

#if defined(__x86_64__)
bool has_avx2(const CpuFeatures& cpu) noexcept { return cpu.avx2; }
bool has_avx2_fma(const CpuFeatures& cpu) noexcept { return cpu.fma; }
// The unit is compiled for AVX512F, which the compilers take to include AVX2 (and Clang FMA):
// every CPU with AVX-512 has both, and the path asks for them too.
bool has_avx512(const CpuFeatures& cpu) noexcept { return cpu.avx512f && cpu.fma; }
#endif

bool overlaps(const void* a, std::size_t a_bytes, const void* b, std::size_t b_bytes) noexcept {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a);
    const auto b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + b_bytes && b0 < a0 + a_bytes;
}

}  // namespace

// Fastest first. The first that every CPU runs is the baseline path. On x86-64 and AArch64 the
// baseline is a vector path, which every call that the portable blocks could take goes to, so
// they are left out of the module there (the tests run them beside the table).
//
// avx512 comes first wherever it runs: where the 512-bit units run at full width its divider
// and multiply-adds do twice the elements of the 256-bit ones per cycle; where a CPU splits
// each 512-bit operation in two it is expected to match avx2_fma, and where it lowers its
// clock under them to lose part of the gain. What was measured on which CPU, and what was
// not: docs/speed.md.
const RankPath path_table[] = {
#if defined(__x86_64__)
    {"avx512", has_avx512, avx512_ranks, vector_workspace},
    {"avx2_fma", has_avx2_fma, avx2_fma_ranks, vector_workspace},
    {"avx2", has_avx2, avx2_ranks, vector_workspace},
    {"sse2", always, sse2_ranks, vector_workspace},
#elif defined(__aarch64__)
    {"neon", always, neon_ranks, vector_workspace},
#else
    {"portable", always, portable_ranks, vector_workspace},
#endif
    {"sequential", always, sequential_ranks, sequential_workspace},
};
const std::size_t path_count = std::size(path_table);

const RankPath& sequential_path() noexcept { return path_table[path_count - 1]; }

const RankPath& baseline_path() noexcept {
    for (const RankPath& path : path_table) {
        if (path.runs_on == always) return path;
    }
    return sequential_path();
}

bool is_small_call(std::size_t rows, std::size_t n, std::size_t p) noexcept {
    // Each count is bounded first, so that the product cannot wrap.
    if (rows > small_call_work || n > small_call_work || p > small_call_work) return false;
    const std::uint64_t pairs = static_cast<std::uint64_t>(rows) * n;
    return pairs * pair_work(p) <= small_call_work;
}

const RankPath& choose_path(const double* x, const double* w, std::size_t n, std::size_t p,
                            const RankedRows& rows, const double* r) noexcept {
    // The vector paths finish a block of points before storing any of them; with r over x, w
    // or the points ranked that would change what later points read, so overlap takes the
    // sequential loop. So does a single pair: it costs the sequential loop one term and a
    // vector path more than that to set up its lanes.
    const std::size_t count = static_cast<std::size_t>(rows.end - rows.begin);
    const std::size_t r_bytes = count * p * sizeof(double);
    const std::size_t y_bytes = static_cast<std::size_t>(rows.ldy) * p * sizeof(double);
    if (overlaps(r, r_bytes, x, n * p * sizeof(double)) ||
        overlaps(r, r_bytes, w, n * sizeof(double)) || overlaps(r, r_bytes, rows.y, y_bytes) ||
        p > max_vector_coordinates || (n == 1 && count == 1)) {
        return sequential_path();
    }
    if (is_small_call(count, n, p)) return baseline_path();
    const CpuFeatures cpu = cpu_features();
    for (const RankPath& path : path_table) {
        if (path.runs_on(cpu)) return path;
    }
    return sequential_path();
}

}  // namespace quenoril::detail
