// AVX2 path with exact FMA quotients. This unit alone is compiled for AVX2 and FMA.
#include "simd/avx2_fma.hpp"

#include "paths/generic_ranks.hpp"
#include "paths/paths.hpp"

namespace quenoril::detail {

void avx2_fma_ranks(const RankProblem& problem) noexcept { generic_ranks<Avx2FmaIsa>(problem); }

void avx2_fma_quotients(const double* a, const double* b, double* q, std::size_t count) noexcept {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d divisor = _mm256_loadu_pd(b + i);
        const __m256d y = _mm256_div_pd(_mm256_set1_pd(1.0), divisor);
        _mm256_storeu_pd(q + i, Avx2FmaIsa::quotient(_mm256_loadu_pd(a + i), divisor, y));
    }
    for (; i < count; ++i) {
        const __m256d divisor = _mm256_set1_pd(b[i]);
        const __m256d y = _mm256_div_pd(_mm256_set1_pd(1.0), divisor);
        q[i] = _mm256_cvtsd_f64(Avx2FmaIsa::quotient(_mm256_set1_pd(a[i]), divisor, y));
    }
}

}  // namespace quenoril::detail
