// The rank kernel: every step is one correctly rounded binary64 operation, in a fixed order.
//
// For point j the result is sum over k of T(j, k), where with d = x_j - x_k,
//   q   = (((+0 + d0*d0) + d1*d1) + ...)     squared length, products and sums each rounded
//   len = sqrt(q)                            correctly rounded
//   T   = ((d / len) * w_k) / S   if len != 0 (NaN counts as non-zero)
//   T   = d / S                   if len == 0 (coincident points, or squares that underflow)
// and the terms are added to a +0 accumulator in k order. Nothing is rescaled, skipped or
// reordered, so special values travel through exactly as the binary64 rules give them. This
// file must be compiled without contraction of multiply-add and without fast-math.
#include "weighted_spatial_ranks.hpp"

#include <cmath>
#include <cstddef>
#include <new>

namespace quenoril {
namespace {

double weight_total(const double* w, std::size_t n) noexcept {
    double total = +0.0;
    for (std::size_t k = 0; k < n; ++k) total = total + w[k];
    return total;
}

// Adds T(j, k) to acc. diff is scratch of p values.
void add_direction_term(const double* x, std::size_t n, std::size_t p, std::size_t j,
                        std::size_t k, double weight, double total, double* diff,
                        double* acc) noexcept {
    double q = +0.0;
    for (std::size_t c = 0; c < p; ++c) {
        diff[c] = x[j + c * n] - x[k + c * n];
        q = q + diff[c] * diff[c];
    }
    const double len = std::sqrt(q);
    if (len != 0.0) {
        for (std::size_t c = 0; c < p; ++c) diff[c] = (diff[c] / len) * weight;
    }
    for (std::size_t c = 0; c < p; ++c) {
        diff[c] = diff[c] / total;
        acc[c] = acc[c] + diff[c];
    }
}

}  // namespace

void weighted_spatial_ranks(const double* x, const double* w, std::int32_t n, std::int32_t p,
                            double* r) noexcept {
    if (n <= 0 || p <= 0) return;
    const auto rows = static_cast<std::size_t>(n);
    const auto cols = static_cast<std::size_t>(p);

    double* const storage = new (std::nothrow) double[2 * cols];
    if (storage == nullptr) return;
    double* const diff = storage;
    double* const acc = storage + cols;

    const double total = weight_total(w, rows);
    for (std::size_t j = 0; j < rows; ++j) {
        for (std::size_t c = 0; c < cols; ++c) acc[c] = +0.0;
        for (std::size_t k = 0; k < rows; ++k) {
            add_direction_term(x, rows, cols, j, k, w[k], total, diff, acc);
        }
        // Stored before point j + 1 is read: with r overlapping x, later points see this row.
        for (std::size_t c = 0; c < cols; ++c) r[j + c * rows] = acc[c];
    }
    delete[] storage;
}

}  // namespace quenoril
