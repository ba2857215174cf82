// The plain loop: the sequence that include/quenoril.h defines, one pair at a time, written
// as it reads there.
//
// Row j is stored as soon as its terms are added, before row j + 1 of y (or anything else) is
// read, so this path also defines the results when r overlaps x, w or y.
#include <cmath>
#include <cstddef>

#include "paths/paths.hpp"

namespace quenoril::detail {
namespace {

// The problem's arrays and counts copied into a local (without the workspace), so that the
// compiler knows the stores into the difference and the accumulator leave them alone.
struct LocalProblem {
    const double* x;
    const double* w;
    std::size_t n;
    std::size_t p;
    const double* y;                 // the points to rank, leading dimension ldy
    std::size_t ldy;
    std::size_t row_begin, row_end;  // the rows of y to rank, each against all n points
    double total;
    double* r;
    std::size_t ldr;                 // r's leading dimension
};

// Adds T(j, k) to acc; diff is scratch of p values. P > 0: p is P, known at compile time, so
// the short coordinate loops are unrolled rather than vectorised with run-time checks.
template <std::size_t P>
inline void add_direction_term(const LocalProblem& pr, std::size_t j, std::size_t k, double* diff,
                               double* acc) noexcept {
    const std::size_t n = pr.n, p = P > 0 ? P : pr.p;
    double q = +0.0;
    for (std::size_t c = 0; c < p; ++c) {
        diff[c] = pr.y[j + c * pr.ldy] - pr.x[k + c * n];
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

template <std::size_t P>
void sequential_rows(const LocalProblem pr, double* diff, double* acc) noexcept {
    const std::size_t p = P > 0 ? P : pr.p;
    for (std::size_t j = pr.row_begin; j < pr.row_end; ++j) {
        for (std::size_t c = 0; c < p; ++c) acc[c] = +0.0;
        for (std::size_t k = 0; k < pr.n; ++k) add_direction_term<P>(pr, j, k, diff, acc);
        for (std::size_t c = 0; c < p; ++c) pr.r[(j - pr.row_begin) + c * pr.ldr] = acc[c];
    }
}

// Few coordinates: the two vectors on the stack, and no working storage at all.
template <std::size_t P>
void sequential_rows_on_stack(const LocalProblem pr) noexcept {
    double diff[P], acc[P];
    sequential_rows<P>(pr, diff, acc);
}

// A single pair (one row against a one-point sample): its one term without the row and k
// loops, whose set-up of strides and bounds would be a good part of a call of a few dozen
// operations. add_direction_term reads y, x and w before the store, as the loops do, so r may
// overlap them here too.
template <std::size_t P>
void single_pair(const LocalProblem& pr) noexcept {
    double diff[P], acc[P];
    for (std::size_t c = 0; c < P; ++c) acc[c] = +0.0;
    add_direction_term<P>(pr, pr.row_begin, 0, diff, acc);
    for (std::size_t c = 0; c < P; ++c) pr.r[c * pr.ldr] = acc[c];
}

template <std::size_t P>
void sequential_coordinates(const LocalProblem& pr) noexcept {
    if (pr.n == 1 && pr.row_end - pr.row_begin == 1) return single_pair<P>(pr);
    sequential_rows_on_stack<P>(pr);
}

}  // namespace

void sequential_ranks(const RankProblem& pr) noexcept {
    static_assert(max_register_coordinates == 8, "one case per count below");
    const LocalProblem local{pr.x,         pr.w,       pr.n,     pr.p, pr.y,  pr.ldy,
                             pr.row_begin, pr.row_end, pr.total, pr.r, pr.ldr};
    switch (pr.p) {
        case 1: return sequential_coordinates<1>(local);
        case 2: return sequential_coordinates<2>(local);
        case 3: return sequential_coordinates<3>(local);
        case 4: return sequential_coordinates<4>(local);
        case 5: return sequential_coordinates<5>(local);
        case 6: return sequential_coordinates<6>(local);
        case 7: return sequential_coordinates<7>(local);
        case 8: return sequential_coordinates<8>(local);
        default: return sequential_rows<0>(local, pr.workspace, pr.workspace + pr.p);
    }
}

}  // namespace quenoril::detail
