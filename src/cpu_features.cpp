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

// Three CPUID leaves at most, each asked once: 0 (the highest leaf, without which leaf 7's
// answer means nothing), 1 (AVX, FMA, OSXSAVE) and 7 (AVX2), and XGETBV. A virtual machine
// traps every CPUID, so this is most of the cost of a small call that asks.
CpuFeatures cpu_features() noexcept {
    CpuFeatures f;
    unsigned highest = 0, eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, highest, ebx, ecx, edx);
    if (highest < 7) return f;
    __cpuid(1, eax, ebx, ecx, edx);
    const bool osxsave = (ecx & bit_OSXSAVE) != 0;
    const bool avx = (ecx & bit_AVX) != 0;
    const bool fma = (ecx & bit_FMA) != 0;
    // The CPU may have AVX while the OS does not save YMM state on a context switch: then
    // XCR0 lacks the SSE (bit 1) or AVX (bit 2) state and no 256-bit code may run.
    if (!osxsave || !avx || (xcr0() & 0x6) != 0x6) return f;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    f.avx2 = (ebx & bit_AVX2) != 0;
    f.fma = f.avx2 && fma;
    return f;
}

#else

CpuFeatures cpu_features() noexcept { return {}; }

#endif

}  // namespace quenoril::detail
