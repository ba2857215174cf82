/*
 * Gathers the rank paths from the module's table, adding a portable entry of its own when none
 * there has that name, and runs a chosen one. The three call forms end in the same detail call and
 * differ only in the block they pass: the points to rank, their row count as leading dimension,
 * and the half-open range of rows.
 */
#include "support/kernel_paths.hpp"

#include <cstring>

#include "machine.hpp"
#include "paths/paths.hpp"
#include "weighted_spatial_ranks.hpp"

namespace quenoril::test {
namespace {

bool always(const detail::CpuFeatures&) noexcept { return true; }
std::size_t portable_workspace(std::size_t p) noexcept {
    return p <= detail::max_register_coordinates ? 0 : detail::vector_workspace_doubles(p);
}
// Static storage keeps the pointer that all_paths hands out valid.
const detail::RankPath portable_path{"portable", always, detail::portable_ranks,
                                     portable_workspace};

}  // namespace

std::vector<const detail::RankPath*> all_paths() {
    std::vector<const detail::RankPath*> paths;
    bool has_portable = false;
    for (std::size_t i = 0; i < detail::path_count; ++i) {
        has_portable |= std::strcmp(detail::path_table[i].name, "portable") == 0;
    }
    for (std::size_t i = 0; i < detail::path_count; ++i) {
        // With three table entries and no portable one, the order becomes 0, 1, portable, 2; an
        // empty table yields an empty list.
        if (i + 1 == detail::path_count && !has_portable) paths.push_back(&portable_path);
        paths.push_back(&detail::path_table[i]);
    }
    return paths;
}

bool supported(const detail::RankPath& path) { return path.runs_on(detail::cpu_features()); }

void ranks_on_path(const detail::RankPath& path, const double* x, const double* w,
                   std::int32_t n, std::int32_t p, double* r) {
    detail::ranks_on_path(path, x, w, n, p, {x, n, 0, n}, r);
}

void row_ranks_on_path(const detail::RankPath& path, const double* x, const double* w,
                       std::int32_t n, std::int32_t p, std::int32_t row_begin,
                       std::int32_t row_end, double* r) {
    detail::ranks_on_path(path, x, w, n, p, {x, n, row_begin, row_end}, r);
}

void query_ranks_on_path(const detail::RankPath& path, const double* x, const double* w,
                         std::int32_t n, std::int32_t p, const double* y, std::int32_t m,
                         double* r) {
    detail::ranks_on_path(path, x, w, n, p, {y, m, 0, m}, r);
}

}  // namespace quenoril::test
