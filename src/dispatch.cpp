// The dispatch table, the choice of path and the call. Nothing here keeps state: the choice
// is made afresh on every call, from the call's own shape and, for larger calls, one reading
// of the CPU's features.
#include "dispatch.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
#endif

// Fastest first. The first that every CPU runs is the baseline path.
constexpr RankPath all_paths[] = {
#if defined(__x86_64__)
    {"avx2_fma", has_avx2_fma, avx2_fma_ranks, vector_workspace},
    {"avx2", has_avx2, avx2_ranks, vector_workspace},
    {"sse2", always, sse2_ranks, vector_workspace},
#elif defined(__aarch64__)
    {"neon", always, neon_ranks, vector_workspace},
#endif
    {"portable", always, portable_ranks, vector_workspace},
    {"sequential", always, sequential_ranks, sequential_workspace},
};

constexpr std::size_t path_count = std::size(all_paths);

constexpr std::size_t first_path_every_cpu_runs() {
    for (std::size_t i = 0; i < path_count; ++i) {
        if (all_paths[i].runs_on == always) return i;
    }
    return path_count - 1;
}
constexpr std::size_t baseline_index = first_path_every_cpu_runs();

double weight_total(const double* w, std::size_t n) noexcept {
    double total = +0.0;
    for (std::size_t k = 0; k < n; ++k) total = total + w[k];
    return total;
}

bool overlaps(const void* a, std::size_t a_bytes, const void* b, std::size_t b_bytes) noexcept {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a);
    const auto b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + b_bytes && b0 < a0 + a_bytes;
}

// The working storage, from the C heap: malloc reports a refusal by returning null, whereas
// the C++ allocation functions report it through the runtime's exception machinery, which
// itself may need the heap that has just refused. The start is rounded up to 64 bytes by hand
// (aligned_alloc is missing from some C runtimes).
constexpr std::size_t workspace_alignment = 64;

struct Workspace {
    void* block = nullptr;     // what malloc returned, for free
    double* doubles = nullptr; // the aligned start
};

bool take_workspace(std::size_t doubles, Workspace& out) noexcept {
    if (doubles > (SIZE_MAX - workspace_alignment) / sizeof(double)) return false;
    void* const block = std::malloc(doubles * sizeof(double) + workspace_alignment);
    if (block == nullptr) return false;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t offset = (workspace_alignment - address % workspace_alignment) % workspace_alignment;
    out.block = block;
    out.doubles = reinterpret_cast<double*>(static_cast<unsigned char*>(block) + offset);
    return true;
}

}  // namespace

bool is_small_call(std::size_t n, std::size_t p) noexcept {
    // n is bounded first (n * n * 3 <= small_call_work at most), so that the product cannot
    // wrap for any p.
    constexpr std::uint64_t most_points = 41;
    static_assert(most_points * most_points * 3 <= small_call_work &&
                  (most_points + 1) * (most_points + 1) * 3 > small_call_work);
    const std::uint64_t points = n, coordinates = p;
    return points <= most_points && points * points * (coordinates + 2) <= small_call_work;
}

RankPaths rank_paths() noexcept { return {std::begin(all_paths), std::end(all_paths)}; }

const RankPath& sequential_path() noexcept { return all_paths[path_count - 1]; }

const RankPath& baseline_path() noexcept { return all_paths[baseline_index]; }

const RankPath& choose_path(const double* x, const double* w, std::size_t n, std::size_t p,
                            const double* r) noexcept {
    return choose_path(x, w, n, p, r, n);
}

const RankPath& choose_path(const double* x, const double* w, std::size_t n, std::size_t p,
                            const double* r, std::size_t r_rows) noexcept {
    // The vector paths finish a block of points before storing any of them; with r over x or
    // w that would change what later points read, so overlap takes the sequential loop. So
    // does a single point: its one pair, itself, costs the sequential loop one term and a
    // vector path more than that to set up its lanes.
    const std::size_t matrix_bytes = n * p * sizeof(double);
    const std::size_t r_bytes = r_rows * p * sizeof(double);
    if (overlaps(r, r_bytes, x, matrix_bytes) || overlaps(r, r_bytes, w, n * sizeof(double)) ||
        p > max_vector_coordinates || n == 1) {
        return sequential_path();
    }
    if (is_small_call(n, p)) return baseline_path();
    const CpuFeatures cpu = cpu_features();
    for (const RankPath& path : all_paths) {
        if (path.runs_on(cpu)) return path;
    }
    return sequential_path();
}

bool valid_rows(std::int32_t n, std::int32_t p, std::int32_t row_begin,
                std::int32_t row_end) noexcept {
    return p > 0 && 0 <= row_begin && row_begin < row_end && row_end <= n;
}

void ranks_on_path(const RankPath& path, const double* x, const double* w, std::int32_t n,
                   std::int32_t p, double* r) noexcept {
    row_ranks_on_path(path, x, w, n, p, 0, n, r);
}

void row_ranks_on_path(const RankPath& path, const double* x, const double* w, std::int32_t n,
                       std::int32_t p, std::int32_t row_begin, std::int32_t row_end,
                       double* r) noexcept {
    if (!valid_rows(n, p, row_begin, row_end)) return;
    const auto rows = static_cast<std::size_t>(n);
    const auto cols = static_cast<std::size_t>(p);
    const auto begin = static_cast<std::size_t>(row_begin);
    const auto end = static_cast<std::size_t>(row_end);

    // Taken before any other work, so that a refused allocation leaves r untouched.
    Workspace workspace;
    const std::size_t need = path.workspace_doubles(cols);
    if (need > 0 && !take_workspace(need, workspace)) return;

    const RankProblem problem{x, w, rows, cols, begin, end, weight_total(w, rows),
                              r, end - begin, workspace.doubles};
    path.ranks(problem);
    std::free(workspace.block);
}

}  // namespace quenoril::detail
