// The kernel's front: working storage, the weight total, and the choice of path.
#include "weighted_spatial_ranks.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>

#include "cpu_features.hpp"
#include "paths/paths.hpp"

namespace quenoril {
namespace detail {
namespace {

bool always() noexcept { return true; }
std::size_t sequential_workspace(std::size_t p) noexcept { return 2 * p; }
std::size_t vector_workspace(std::size_t p) noexcept {
    // With few coordinates the blocks keep their arrays as fixed-size locals (in registers
    // where they fit), not in the workspace.
    return p <= max_register_coordinates ? 0 : vector_workspace_doubles(p);
}

#if defined(__x86_64__) || defined(_M_X64)
bool has_avx2() noexcept { return cpu_features().avx2; }
bool has_avx2_fma() noexcept { return cpu_features().fma; }
#endif

constexpr RankPath all_paths[] = {
#if defined(__x86_64__) || defined(_M_X64)
    {"avx2_fma", has_avx2_fma, avx2_fma_ranks, vector_workspace},
    {"avx2", has_avx2, avx2_ranks, vector_workspace},
    {"sse2", always, sse2_ranks, vector_workspace},
#endif
#if defined(__aarch64__)
    {"neon", always, neon_ranks, vector_workspace},
#endif
    {"portable", always, portable_ranks, vector_workspace},
    {"sequential", always, sequential_ranks, sequential_workspace},
};

double weight_total(const double* w, std::size_t n) noexcept {
    double total = +0.0;
    for (std::size_t k = 0; k < n; ++k) total = total + w[k];
    return total;
}

bool valid_rows(std::int32_t n, std::int32_t p, std::int32_t row_begin,
                std::int32_t row_end) noexcept {
    return p > 0 && 0 <= row_begin && row_begin < row_end && row_end <= n;
}

bool overlaps(const void* a, std::size_t a_bytes, const void* b, std::size_t b_bytes) noexcept {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a);
    const auto b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + b_bytes && b0 < a0 + a_bytes;
}

}  // namespace

RankPaths rank_paths() noexcept { return {std::begin(all_paths), std::end(all_paths)}; }

const RankPath& sequential_path() noexcept { return all_paths[std::size(all_paths) - 1]; }

const RankPath& choose_path(const double* x, const double* w, std::size_t n, std::size_t p,
                            const double* r, std::size_t r_rows) noexcept {
    // The vector paths finish a block of points before storing any of them; with r over x or
    // w that would change what later points read, so overlap takes the sequential loop.
    const std::size_t matrix_bytes = n * p * sizeof(double);
    const std::size_t r_bytes = r_rows * p * sizeof(double);
    if (overlaps(r, r_bytes, x, matrix_bytes) || overlaps(r, r_bytes, w, n * sizeof(double)) ||
        p > max_vector_coordinates) {
        return sequential_path();
    }
    for (const RankPath& path : all_paths) {
        if (path.supported()) return path;
    }
    return sequential_path();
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
    constexpr std::size_t align_doubles = 64 / sizeof(double);
    const std::size_t need = path.workspace_doubles(cols);
    double* storage = nullptr;
    double* workspace = nullptr;
    if (need > 0) {
        storage = new (std::nothrow) double[need + align_doubles];
        if (storage == nullptr) return;
        const auto address = reinterpret_cast<std::uintptr_t>(storage);
        workspace = storage + (64 - address % 64) % 64 / sizeof(double);
    }

    const RankProblem problem{x, w, rows, cols, begin, end, weight_total(w, rows),
                              r, end - begin, workspace};
    path.ranks(problem);
    delete[] storage;
}

}  // namespace detail

void weighted_spatial_ranks(const double* x, const double* w, std::int32_t n, std::int32_t p,
                            double* r) noexcept {
    weighted_spatial_ranks_rows(x, w, n, p, 0, n, r);
}

void weighted_spatial_ranks_rows(const double* x, const double* w, std::int32_t n,
                                 std::int32_t p, std::int32_t row_begin, std::int32_t row_end,
                                 double* r) noexcept {
    if (!detail::valid_rows(n, p, row_begin, row_end)) return;
    const auto& path = detail::choose_path(x, w, static_cast<std::size_t>(n),
                                           static_cast<std::size_t>(p), r,
                                           static_cast<std::size_t>(row_end - row_begin));
    detail::row_ranks_on_path(path, x, w, n, p, row_begin, row_end, r);
}

}  // namespace quenoril
