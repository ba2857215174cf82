// Each unit of the kernel's FMA primitives compiled in a target region of its own, as in the
// kernel (src/paths/target.hpp).
#include "support/fma_quotients.hpp"

#include <immintrin.h>

#include <cstddef>
#include <iterator>

#include "machine.hpp"
#include "paths/target.hpp"

QUENORIL_TARGET_BEGIN("avx2,fma")
#include "simd/avx2_fma.hpp"
namespace quenoril::test {
namespace {
// The rounded reciprocal y = 1/b is formed here by a division, because quotient takes it as an
// argument beside a and b. Loads and stores are unaligned, so the arrays may start at any double.
void avx2_fma_quotients(const double* a, const double* b, double* q, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d divisor = _mm256_loadu_pd(b + i);
        const __m256d y = _mm256_div_pd(_mm256_set1_pd(1.0), divisor);
        _mm256_storeu_pd(q + i, Avx2FmaIsa::quotient(_mm256_loadu_pd(a + i), divisor, y));
    }
    // Elements left over are broadcast to all four lanes, so nothing past count is read, and only
    // the lowest lane is stored. A call with count = 1 runs this loop alone.
    for (; i < count; ++i) {
        const __m256d divisor = _mm256_set1_pd(b[i]);
        const __m256d y = _mm256_div_pd(_mm256_set1_pd(1.0), divisor);
        q[i] = _mm256_cvtsd_f64(Avx2FmaIsa::quotient(_mm256_set1_pd(a[i]), divisor, y));
    }
}
}  // namespace
}  // namespace quenoril::test
QUENORIL_TARGET_END

QUENORIL_TARGET_BEGIN("avx512f")
#include "simd/avx512.hpp"
namespace quenoril::test {
namespace {
void avx512_quotients(const double* a, const double* b, double* q, std::size_t count) {
    std::size_t i = 0;
    // With count = 11, one pass handles elements 0 to 7 and the loop below the last three.
    for (; i + 8 <= count; i += 8) {
        const __m512d divisor = _mm512_loadu_pd(b + i);
        const __m512d y = _mm512_div_pd(_mm512_set1_pd(1.0), divisor);
        _mm512_storeu_pd(q + i, Avx512Isa::quotient(_mm512_loadu_pd(a + i), divisor, y));
    }
    for (; i < count; ++i) {
        const __m512d divisor = _mm512_set1_pd(b[i]);
        const __m512d y = _mm512_div_pd(_mm512_set1_pd(1.0), divisor);
        q[i] = _mm512_cvtsd_f64(Avx512Isa::quotient(_mm512_set1_pd(a[i]), divisor, y));
    }
}
}  // namespace
}  // namespace quenoril::test
QUENORIL_TARGET_END

namespace quenoril::test {
namespace {
bool has_fma(const detail::CpuFeatures& cpu) { return cpu.fma; }
bool has_avx512(const detail::CpuFeatures& cpu) { return cpu.avx512f && cpu.fma; }
// Check runs_on before calling quotients: its instructions fault on a CPU that lacks them.
const FmaQuotientStep steps[] = {
    {"avx2_fma", has_fma, avx2_fma_quotients},
    {"avx512", has_avx512, avx512_quotients},
};
}  // namespace

// Overwrites count with the table's length; the returned array is static, so the caller must not
// free it.
const FmaQuotientStep* fma_quotient_steps(std::size_t& count) {
    count = std::size(steps);
    return steps;
}

}  // namespace quenoril::test
