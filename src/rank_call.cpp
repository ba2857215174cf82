// What every call of the kernel does, whichever front it came in by: it checks its counts,
// chooses its path (dispatch.cpp), takes its working storage, forms the weight total and runs
// the path. The in-sample ranks, their spans and the ranks at other points are one problem:
// rows of a matrix y against the sample. The fronts are units of their own
// (weighted_spatial_ranks.cpp, weighted_spatial_ranks_rows.cpp), so that a module linked
// against the kernel holds the fronts of its own routines and not the other module's.
#include "rank_call.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dispatch.hpp"
#include "weighted_spatial_ranks.hpp"

namespace quenoril {
namespace detail {
namespace {

bool valid_rows(std::int32_t n, std::int32_t p, const RankedRows& rows) noexcept {
    return n > 0 && p > 0 && 0 <= rows.begin && rows.begin < rows.end && rows.end <= rows.ldy;
}

double weight_total(const double* w, std::size_t n) noexcept {
    double total = +0.0;
    for (std::size_t k = 0; k < n; ++k) total = total + w[k];
    return total;
}

// The working storage, from the C heap: malloc reports a refusal by returning null, whereas
// the C++ allocation functions report it through the runtime's exception machinery, which
// itself may need the heap that has just refused. The start is rounded up to 64 bytes by hand
// (aligned_alloc is missing from some C runtimes).
constexpr std::size_t workspace_alignment = 64;

struct Workspace {
    void* block = nullptr;      // what malloc returned, for free
    double* doubles = nullptr;  // the aligned start
};

bool take_workspace(std::size_t doubles, Workspace& out) noexcept {
    if (doubles > (SIZE_MAX - workspace_alignment) / sizeof(double)) return false;
    void* const block = std::malloc(doubles * sizeof(double) + workspace_alignment);
    if (block == nullptr) return false;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t offset =
        (workspace_alignment - address % workspace_alignment) % workspace_alignment;
    out.block = block;
    out.doubles = reinterpret_cast<double*>(static_cast<unsigned char*>(block) + offset);
    return true;
}

// ranks_on_path for counts already checked (valid_rows).
void ranks_on_valid_path(const RankPath& path, const double* x, const double* w, std::int32_t n,
                         std::int32_t p, const RankedRows& rows, double* r) noexcept {
    const auto points = static_cast<std::size_t>(n);
    const auto cols = static_cast<std::size_t>(p);
    const auto begin = static_cast<std::size_t>(rows.begin);
    const auto end = static_cast<std::size_t>(rows.end);

    // Taken before any other work, so that a refused allocation leaves r untouched.
    Workspace workspace;
    const std::size_t need = path.workspace_doubles(cols);
    if (need > 0 && !take_workspace(need, workspace)) return;

    const RankProblem problem{x,
                              w,
                              points,
                              cols,
                              rows.y,
                              static_cast<std::size_t>(rows.ldy),
                              begin,
                              end,
                              weight_total(w, points),
                              r,
                              end - begin,
                              workspace.doubles};
    path.ranks(problem);
    std::free(workspace.block);
}

}  // namespace

void ranks_on_path(const RankPath& path, const double* x, const double* w, std::int32_t n,
                   std::int32_t p, const RankedRows& rows, double* r) noexcept {
    if (valid_rows(n, p, rows)) ranks_on_valid_path(path, x, w, n, p, rows, r);
}

// No coordinates: the sequence still forms the weight total, and so raises its flags
// (overflow, invalid, inexact), while nothing else is read and nothing is written. The
// volatile keeps the compiler from dropping a sum whose value no one uses.
void weight_total_alone(const double* w, std::int32_t n) noexcept {
    const volatile double total = weight_total(w, static_cast<std::size_t>(n));
    static_cast<void>(total);
}

void ranks_on_chosen_path(const double* x, const double* w, std::int32_t n, std::int32_t p,
                          const RankedRows& rows, double* r) noexcept {
    if (!valid_rows(n, p, rows)) return;
    const RankPath& path = choose_path(x, w, static_cast<std::size_t>(n),
                                       static_cast<std::size_t>(p), rows, r);
    ranks_on_valid_path(path, x, w, n, p, rows, r);
}

}  // namespace detail
}  // namespace quenoril
