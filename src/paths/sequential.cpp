// The plain loop: one pair at a time, each step one correctly rounded binary64 operation.
//
// For point j the result is the sum over k of T(j, k), where with d = x_j - x_k,
//   q   = (((+0 + d0*d0) + d1*d1) + ...)     squared length, products and sums each rounded
//   len = sqrt(q)                            correctly rounded
//   T   = ((d / len) * w_k) / S   if len != 0 (NaN counts as non-zero)
//   T   = d / S                   if len == 0 (coincident points, or squares that underflow)
// and the terms are added to a +0 accumulator in k order. Nothing is rescaled, skipped or
// reordered, so special values travel through exactly as the binary64 rules give them.
//
// Row j is stored as soon as point j is finished, before point j + 1 is read, so this path
// also defines the results when r overlaps x or w.
#include <cmath>
#include <cstddef>

#include "paths/paths.hpp"

namespace quenoril::detail {
namespace {

// Adds T(j, k) to acc; diff is scratch of p values.
void add_direction_term(const RankProblem& pr, std::size_t j, std::size_t k, double* diff,
                        double* acc) noexcept {
    const std::size_t n = pr.n, p = pr.p;
    double q = +0.0;
    for (std::size_t c = 0; c < p; ++c) {
        diff[c] = pr.x[j + c * n] - pr.x[k + c * n];
        q = q + diff[c] * diff[c];
    }
    const double len = std::sqrt(q);
    if (len != 0.0) {
        const double weight = pr.w[k];
        for (std::size_t c = 0; c < p; ++c) diff[c] = (diff[c] / len) * weight;
    }
    for (std::size_t c = 0; c < p; ++c) {
        diff[c] = diff[c] / pr.total;
        acc[c] = acc[c] + diff[c];
    }
}

}  // namespace

void sequential_ranks(const RankProblem& pr) noexcept {
    double* const diff = pr.workspace;
    double* const acc = pr.workspace + pr.p;
    for (std::size_t j = pr.row_begin; j < pr.row_end; ++j) {
        for (std::size_t c = 0; c < pr.p; ++c) acc[c] = +0.0;
        for (std::size_t k = 0; k < pr.n; ++k) add_direction_term(pr, j, k, diff, acc);
        for (std::size_t c = 0; c < pr.p; ++c) pr.r[(j - pr.row_begin) + c * pr.ldr] = acc[c];
    }
}

}  // namespace quenoril::detail
