// The path table and the choice of a path for a call.
#include "dispatch.hpp"

#include <algorithm>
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
//
// The vector paths are this family's lines of paths/paths.def, in its order.
#define QUENORIL_PATH(name, family, needs, emulated) \
    QUENORIL_ON_##family({#name, QUENORIL_RUNS_ON(needs), name##_ranks, vector_workspace},)
#define QUENORIL_FMA_PATH QUENORIL_PATH
const RankPath path_table[] = {
#include "paths/paths.def"
    {"sequential", always, sequential_ranks, sequential_workspace},
};
#undef QUENORIL_PATH
const std::size_t path_count = std::size(path_table);

namespace {

// Which paths a CPU without any of the features runs, in the table's order.
#define QUENORIL_PATH(name, family, needs, emulated) \
    QUENORIL_ON_##family(QUENORIL_RUNS_ON(needs)(CpuFeatures{}),)
constexpr bool needs_nothing[] = {
#include "paths/paths.def"
    true,
};
#undef QUENORIL_PATH
#undef QUENORIL_FMA_PATH

constexpr std::size_t first_needing_nothing() {
    std::size_t i = 0;
    while (!needs_nothing[i]) ++i;
    return i;
}
constexpr std::size_t baseline_index = first_needing_nothing();

}  // namespace

const RankPath& sequential_path() noexcept { return path_table[path_count - 1]; }

const RankPath& baseline_path() noexcept { return path_table[baseline_index]; }

bool is_small_call(std::size_t rows, std::size_t n, std::size_t p) noexcept {
    // Each count is bounded first, so that the products cannot wrap: rows and n by the most
    // either bound admits (baseline_pairs is largest at p = 1), p far above the vector paths'
    // most coordinates.
    const std::uint64_t bound = small_call_bound(p);
    const std::uint64_t most = std::max(bound, baseline_pairs(1));
    if (rows > most || n > most || p > (std::size_t{1} << 20)) return false;
    const std::uint64_t pairs = static_cast<std::uint64_t>(rows) * n;
    return pairs <= baseline_pairs(p) || pairs * pair_work(p) <= bound;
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
