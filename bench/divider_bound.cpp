#include "divider_bound.hpp"

#include <immintrin.h>

#include <chrono>

#include "paths/target.hpp"

namespace quenoril::bench {
namespace {

using Clock = std::chrono::steady_clock;

double elapsed_ns(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

constexpr int divider_chains = 8;  // more than the divider's latency needs
constexpr int fma_chains = 12;     // more than the latency times the number of FMA units
// The mixed bound's rounds: three lane vectors' square roots and divisions and their 24p
// multiply-adds, 2p on each of 12 chains (as many as fma_chains), which with the two constants
// and the divider's operand and result fill the 16 registers of AVX2.
constexpr int mixed_vectors = 3;
constexpr int mixed_chains = 12;

// Lengths of ordinary points, not the trivial operands a divider may finish early.
constexpr double square(int chain, int lane) { return 0.4417 + 0.3 * lane + chain; }

}  // namespace
}  // namespace quenoril::bench

QUENORIL_TARGET_BEGIN("avx2,fma")
namespace quenoril::bench {
namespace {

double divider_ymm(long rounds) {
    __m256d squares[divider_chains], inverses[divider_chains];
    for (int i = 0; i < divider_chains; ++i) {
        squares[i] = _mm256_set_pd(square(i, 3), square(i, 2), square(i, 1), square(i, 0));
    }
    const __m256d one = _mm256_set1_pd(1.0);
    const auto start = Clock::now();
    for (long round = 0; round < rounds; ++round) {
        for (int i = 0; i < divider_chains; ++i) {
            // The empty asm makes the squares new values every round, so nothing is hoisted.
            asm volatile("" : "+x"(squares[i]));
            inverses[i] = _mm256_div_pd(one, _mm256_sqrt_pd(squares[i]));
            asm volatile("" : : "x"(inverses[i]));
        }
    }
    return elapsed_ns(start) / (static_cast<double>(rounds) * divider_chains * 4);
}

// ns per multiply-add instruction
double fma_ymm(long rounds) {
    __m256d values[fma_chains];
    for (int i = 0; i < fma_chains; ++i) values[i] = _mm256_set1_pd(0.5 + 0.01 * i);
    // v = v * a + b settles at b / (1 - a): ordinary numbers throughout, never subnormal.
    const __m256d a = _mm256_set1_pd(0.9375), b = _mm256_set1_pd(0.0625);
    const auto start = Clock::now();
    for (long round = 0; round < rounds; ++round) {
        for (int i = 0; i < fma_chains; ++i) values[i] = _mm256_fmadd_pd(values[i], a, b);
    }
    const double ns = elapsed_ns(start);
    for (int i = 0; i < fma_chains; ++i) asm volatile("" : : "x"(values[i]));  // the results are used
    return ns / (static_cast<double>(rounds) * fma_chains);
}

// ns per pair
double mixed_ymm(int p, long rounds) {
    __m256d squared = _mm256_set_pd(square(0, 3), square(0, 2), square(0, 1), square(0, 0));
    __m256d values[mixed_chains];
    for (int i = 0; i < mixed_chains; ++i) values[i] = _mm256_set1_pd(0.5 + 0.01 * i);
    // v = v * a + a settles at a / (1 - a) = 15: ordinary numbers throughout.
    const __m256d one = _mm256_set1_pd(1.0), a = _mm256_set1_pd(0.9375);
    const auto start = Clock::now();
    for (long round = 0; round < rounds; ++round) {
        for (int v = 0; v < mixed_vectors; ++v) {
            asm volatile("" : "+x"(squared));
            const __m256d inverse = _mm256_div_pd(one, _mm256_sqrt_pd(squared));
            asm volatile("" : : "x"(inverse));
        }
        for (int j = 0; j < 8 * mixed_vectors / mixed_chains * p; ++j) {
            for (int i = 0; i < mixed_chains; ++i) values[i] = _mm256_fmadd_pd(values[i], a, a);
        }
    }
    const double ns = elapsed_ns(start);
    for (int i = 0; i < mixed_chains; ++i) asm volatile("" : : "x"(values[i]));
    return ns / (static_cast<double>(rounds) * mixed_vectors * 4);
}

}  // namespace
}  // namespace quenoril::bench
QUENORIL_TARGET_END

QUENORIL_TARGET_BEGIN("avx512f")
namespace quenoril::bench {
namespace {

double divider_zmm(long rounds) {
    __m512d squares[divider_chains], inverses[divider_chains];
    for (int i = 0; i < divider_chains; ++i) {
        squares[i] = _mm512_set_pd(square(i, 7), square(i, 6), square(i, 5), square(i, 4),
                                   square(i, 3), square(i, 2), square(i, 1), square(i, 0));
    }
    const __m512d one = _mm512_set1_pd(1.0);
    const auto start = Clock::now();
    for (long round = 0; round < rounds; ++round) {
        for (int i = 0; i < divider_chains; ++i) {
            asm volatile("" : "+v"(squares[i]));
            // The masked spelling of the square root, as the kernel's (simd/avx512.hpp).
            inverses[i] = _mm512_div_pd(one, _mm512_maskz_sqrt_pd(0xFF, squares[i]));
            asm volatile("" : : "v"(inverses[i]));
        }
    }
    return elapsed_ns(start) / (static_cast<double>(rounds) * divider_chains * 8);
}

double fma_zmm(long rounds) {
    __m512d values[fma_chains];
    for (int i = 0; i < fma_chains; ++i) values[i] = _mm512_set1_pd(0.5 + 0.01 * i);
    const __m512d a = _mm512_set1_pd(0.9375), b = _mm512_set1_pd(0.0625);
    const auto start = Clock::now();
    for (long round = 0; round < rounds; ++round) {
        for (int i = 0; i < fma_chains; ++i) values[i] = _mm512_fmadd_pd(values[i], a, b);
    }
    const double ns = elapsed_ns(start);
    for (int i = 0; i < fma_chains; ++i) asm volatile("" : : "v"(values[i]));
    return ns / (static_cast<double>(rounds) * fma_chains);
}

double mixed_zmm(int p, long rounds) {
    __m512d squared = _mm512_set_pd(square(0, 7), square(0, 6), square(0, 5), square(0, 4),
                                   square(0, 3), square(0, 2), square(0, 1), square(0, 0));
    __m512d values[mixed_chains];
    for (int i = 0; i < mixed_chains; ++i) values[i] = _mm512_set1_pd(0.5 + 0.01 * i);
    const __m512d one = _mm512_set1_pd(1.0), a = _mm512_set1_pd(0.9375);
    const auto start = Clock::now();
    for (long round = 0; round < rounds; ++round) {
        for (int v = 0; v < mixed_vectors; ++v) {
            asm volatile("" : "+v"(squared));
            const __m512d inverse = _mm512_div_pd(one, _mm512_maskz_sqrt_pd(0xFF, squared));
            asm volatile("" : : "v"(inverse));
        }
        for (int j = 0; j < 8 * mixed_vectors / mixed_chains * p; ++j) {
            for (int i = 0; i < mixed_chains; ++i) values[i] = _mm512_fmadd_pd(values[i], a, a);
        }
    }
    const double ns = elapsed_ns(start);
    for (int i = 0; i < mixed_chains; ++i) asm volatile("" : : "v"(values[i]));
    return ns / (static_cast<double>(rounds) * mixed_vectors * 8);
}

}  // namespace
}  // namespace quenoril::bench
QUENORIL_TARGET_END

namespace quenoril::bench {

double divider_bound_ns_per_pair(int lanes, long rounds) {
    return lanes == 8 ? divider_zmm(rounds) : divider_ymm(rounds);
}

double fma_bound_ns_per_pair(int lanes, int p, long rounds) {
    const double per_operation = lanes == 8 ? fma_zmm(rounds) : fma_ymm(rounds);
    // Per lane vector and coordinate: the square, the product with the weight and two
    // quotients of a product and two multiply-adds each.
    return per_operation * 8.0 * p / lanes;
}

double mixed_bound_ns_per_pair(int lanes, int p, long rounds) {
    return lanes == 8 ? mixed_zmm(p, rounds) : mixed_ymm(p, rounds);
}

}  // namespace quenoril::bench
