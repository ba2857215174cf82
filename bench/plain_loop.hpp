// The rival: the plain loop as a user would write it, one pair at a time, fused passes over
// the coordinates, built with the same options as the library. (At -O3 the compiler
// vectorises its divisions across coordinates.)
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenoril::bench {

inline void plain_ranks(const double* x, const double* w, std::int32_t n_, std::int32_t p_,
                        double* r) {
    const std::size_t n = static_cast<std::size_t>(n_), p = static_cast<std::size_t>(p_);
    std::vector<double> d(p), acc(p);
    double total = +0.0;
    for (std::size_t k = 0; k < n; ++k) total = total + w[k];
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t c = 0; c < p; ++c) acc[c] = +0.0;
        for (std::size_t k = 0; k < n; ++k) {
            double q = +0.0;
            for (std::size_t c = 0; c < p; ++c) {
                d[c] = x[j + c * n] - x[k + c * n];
                q = q + d[c] * d[c];
            }
            const double len = std::sqrt(q);
            if (len != 0.0) {
                for (std::size_t c = 0; c < p; ++c) d[c] = (d[c] / len) * w[k];
            }
            for (std::size_t c = 0; c < p; ++c) acc[c] = acc[c] + d[c] / total;
        }
        for (std::size_t c = 0; c < p; ++c) r[j + c * n] = acc[c];
    }
}

}  // namespace quenoril::bench
