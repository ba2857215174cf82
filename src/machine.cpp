// The machine's answers, from the cheapest source that is sound on each platform. None is kept
// between calls.
#include "machine.hpp"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#if defined(QUENORIL_FEATURES_FROM_GLIBC)
// glibc 2.33 and later: the dynamic loader reads CPUID and XCR0 once, before the host's main,
// and its "active" bits are those the CPU has and the OS enables (XCR0 included, the same
// tests as cpuid_features.hpp). Reading them is a call into the C library and a few loads,
// nanoseconds, where a virtual machine traps every CPUID leaf for microseconds (the figures
// and their CPU: docs/speed.md).
// The header's inline functions return C's _Bool, which g++ takes as an extension and clang++
// does not: for the one include it is spelt bool.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#elif defined(QUENORIL_FEATURES_FROM_WINDOWS)
// Windows: IsProcessorFeaturePresent answers from a page the kernel shares with every process,
// in nanoseconds. It knows AVX2 and AVX512F as the OS enables them, on Windows 10 and later,
// but not FMA, so leaf 1 is still read; its AVX2 answer means that leaf 7 exists, so leaf 0
// is not. Where it does not report AVX-512 (Wine does not, nor do older Windows), leaf 7 is
// read as well: two trapped leaves a call (docs/speed.md).
#include <windows.h>

#include "cpuid_features.hpp"
#elif defined(QUENORIL_FEATURES_FROM_CPUID)
#include "cpuid_features.hpp"
#endif

#if defined(__aarch64__)
#include <cstdint>
#endif

namespace quenoril::detail {

#if defined(QUENORIL_FEATURES_FROM_GLIBC)

// Every wider feature is taken only with AVX, as from_leaves in cpuid_features.hpp takes it.
// The loader leaves them inactive where the OS does not save the YMM registers that AVX needs,
// but a feature masked with the glibc.cpu.hwcaps tunable (-AVX) is cleared alone, and the
// others stay active.
CpuFeatures cpu_features() noexcept {
    CpuFeatures f;
    const bool avx = CPU_FEATURE_ACTIVE(AVX);
    f.avx2 = avx && CPU_FEATURE_ACTIVE(AVX2);
    f.fma = f.avx2 && CPU_FEATURE_ACTIVE(FMA);
    f.avx512f = avx && CPU_FEATURE_ACTIVE(AVX512F);
    return f;
}

#elif defined(QUENORIL_FEATURES_FROM_WINDOWS)

CpuFeatures cpu_features() noexcept {
    // The constants of the Windows 10 SDK, spelled out for older headers.
    constexpr DWORD avx2_available = 40;     // PF_AVX2_INSTRUCTIONS_AVAILABLE
    constexpr DWORD avx512f_available = 41;  // PF_AVX512F_INSTRUCTIONS_AVAILABLE
    if (!IsProcessorFeaturePresent(avx2_available)) return cpuid::read();
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    const unsigned leaf1_ecx = ecx;
    if (IsProcessorFeaturePresent(avx512f_available)) {
        ebx = bit_AVX2 | bit_AVX512F;
    } else {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
    }
    return cpuid::from_leaves(leaf1_ecx, ebx);
}

#elif defined(QUENORIL_FEATURES_FROM_CPUID)

CpuFeatures cpu_features() noexcept { return cpuid::read(); }

#else

CpuFeatures cpu_features() noexcept { return {}; }

#endif

bool rounds_to_nearest_without_flushing() noexcept {
#if defined(__x86_64__)
    // Rounding control (bits 13-14) to nearest, FTZ (bit 15) and DAZ (bit 6) clear.
    return (_mm_getcsr() & 0xE040u) == 0;
#elif defined(__aarch64__)
    // RMode (bits 22-23) to nearest, FZ (bit 24) clear, and the alternative flush controls
    // FIZ and AH (bits 0 and 1, zero on CPUs without them) clear.
    std::uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return (fpcr & 0x1C00003u) == 0;
#else
    return false;
#endif
}

}  // namespace quenoril::detail
