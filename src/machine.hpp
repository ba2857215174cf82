// What the machine lets a call use, asked afresh by every call that needs it, so that the
// module keeps no state: the instruction sets that the CPU has and the operating system
// enables, and the floating-point environment the call runs in.
#pragma once

#include <cstdint>  // and with it the C library's identifying macros

// Where cpu_features() reads its answers (machine.cpp).
#if defined(__x86_64__) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#define QUENORIL_FEATURES_FROM_GLIBC 1
#elif defined(__x86_64__) && defined(_WIN32)
#define QUENORIL_FEATURES_FROM_WINDOWS 1
#elif defined(__x86_64__)
#define QUENORIL_FEATURES_FROM_CPUID 1
#endif

namespace quenoril::detail {

struct CpuFeatures {
    bool avx2 = false;     // AVX and AVX2, and the OS saves the YMM registers
    bool fma = false;      // FMA3 besides the above
    bool avx512f = false;  // AVX and AVX-512 Foundation, and the OS saves the opmask and ZMM
                           // registers besides the YMM ones
};

// The CPU's features, from the cheapest sound source of the platform (machine.cpp).
CpuFeatures cpu_features() noexcept;

// Rounding to nearest, with neither flush-to-zero nor denormals-are-zero (MXCSR on x86-64,
// FPCR on AArch64, read afresh on each call). On other architectures the flush modes cannot
// be read portably, and this says no.
bool rounds_to_nearest_without_flushing() noexcept;

}  // namespace quenoril::detail
