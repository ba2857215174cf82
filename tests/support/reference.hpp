// The plain loop that defines the results, written independently of the library so that the
// tests compare the library with the definition, not with itself.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenoril::test {

// Out-of-place: x, w and r must not overlap.
inline void reference_ranks(const double* x, const double* w, std::int32_t n, std::int32_t p,
                            double* r) {
    if (n <= 0 || p <= 0) return;
    const std::size_t rows = static_cast<std::size_t>(n);
    const std::size_t cols = static_cast<std::size_t>(p);
    std::vector<double> d(cols), acc(cols);

    double total = +0.0;
    for (std::size_t k = 0; k < rows; ++k) total = total + w[k];

    for (std::size_t j = 0; j < rows; ++j) {
        for (std::size_t c = 0; c < cols; ++c) acc[c] = +0.0;
        for (std::size_t k = 0; k < rows; ++k) {
            for (std::size_t c = 0; c < cols; ++c) d[c] = x[j + c * rows] - x[k + c * rows];
            double q = +0.0;
            for (std::size_t c = 0; c < cols; ++c) {
                const double square = d[c] * d[c];
                q = q + square;
            }
            const double len = std::sqrt(q);
            if (len != 0.0) {
                for (std::size_t c = 0; c < cols; ++c) {
                    const double unit = d[c] / len;
                    d[c] = unit * w[k];
                }
            }
            for (std::size_t c = 0; c < cols; ++c) d[c] = d[c] / total;
            for (std::size_t c = 0; c < cols; ++c) acc[c] = acc[c] + d[c];
        }
        for (std::size_t c = 0; c < cols; ++c) r[j + c * rows] = acc[c];
    }
}

}  // namespace quenoril::test
