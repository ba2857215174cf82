#include "divider_bound.hpp"

#include <immintrin.h>

#include <chrono>

#include "paths/target.hpp"

QUENORIL_TARGET_BEGIN("avx2,fma")

namespace quenoril::bench {

double divider_bound_ns_per_pair(long rounds) {
    constexpr int vectors = 8;  // independent chains, more than the divider's latency needs
    __m256d squares[vectors], lengths[vectors], inverses[vectors];
    for (int i = 0; i < vectors; ++i) {
        // Lengths of ordinary points, not the trivial operands a divider may finish early.
        squares[i] = _mm256_set_pd(0.7315 + i, 1.2213 + i, 0.4417 + i, 2.9071 + i);
    }
    const __m256d one = _mm256_set1_pd(1.0);
    const auto start = std::chrono::steady_clock::now();
    for (long round = 0; round < rounds; ++round) {
        for (int i = 0; i < vectors; ++i) {
            // The empty asm makes the squares new values every round, so nothing is hoisted.
            asm volatile("" : "+x"(squares[i]));
            lengths[i] = _mm256_sqrt_pd(squares[i]);
            inverses[i] = _mm256_div_pd(one, lengths[i]);
            asm volatile("" : : "x"(inverses[i]));
        }
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / (static_cast<double>(rounds) * vectors * 4);
}

double fma_bound_ns_per_pair(int p, long rounds) {
    constexpr int chains = 12;  // more than the latency times the number of FMA units
    __m256d values[chains];
    for (int i = 0; i < chains; ++i) values[i] = _mm256_set1_pd(0.5 + 0.01 * i);
    // v = v * a + b settles at b / (1 - a): ordinary numbers throughout, never subnormal.
    const __m256d a = _mm256_set1_pd(0.9375), b = _mm256_set1_pd(0.0625);
    const auto start = std::chrono::steady_clock::now();
    for (long round = 0; round < rounds; ++round) {
        for (int i = 0; i < chains; ++i) values[i] = _mm256_fmadd_pd(values[i], a, b);
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    for (int i = 0; i < chains; ++i) asm volatile("" : : "x"(values[i]));  // the results are used
    const double per_operation = elapsed.count() / (static_cast<double>(rounds) * chains);
    // Per lane vector of four pairs and coordinate: the square, the product with the weight
    // and two quotients of a product and two multiply-adds each.
    return per_operation * 8.0 * p / 4.0;
}

}  // namespace quenoril::bench

QUENORIL_TARGET_END
