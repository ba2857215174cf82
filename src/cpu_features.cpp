#include "cpu_features.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace quenoril::detail {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace {

// XCR0 through XGETBV; only valid once CPUID has reported OSXSAVE.
unsigned long long xcr0() noexcept {
    unsigned eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

}  // namespace

CpuFeatures cpu_features() noexcept {
    CpuFeatures f;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return f;
    const bool osxsave = (ecx & bit_OSXSAVE) != 0;
    const bool avx = (ecx & bit_AVX) != 0;
    const bool fma = (ecx & bit_FMA) != 0;
    // The CPU may have AVX while the OS does not save YMM state on a context switch: then
    // XCR0 lacks the SSE (bit 1) or AVX (bit 2) state and no 256-bit code may run.
    if (!osxsave || !avx || (xcr0() & 0x6) != 0x6) return f;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return f;
    f.avx2 = (ebx & bit_AVX2) != 0;
    f.fma = f.avx2 && fma;
    return f;
}

#else

CpuFeatures cpu_features() noexcept { return {}; }

#endif

}  // namespace quenoril::detail
