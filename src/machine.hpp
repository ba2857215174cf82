// What the machine lets a call use, asked afresh by every call that needs it, so that the
// module keeps no state: the instruction sets that the CPU has and the operating system
// enables, and the floating-point environment the call runs in.
#pragma once

namespace quenoril::detail {

struct CpuFeatures {
    bool avx2 = false;     // AVX and AVX2, and the OS saves the YMM registers
    bool fma = false;      // FMA3 besides the above
    bool avx512f = false;  // AVX-512 Foundation, and the OS saves the opmask and ZMM registers
};

// The CPU's features, from the cheapest sound source of the platform (machine.cpp).
CpuFeatures cpu_features() noexcept;

// Rounding to nearest, with neither flush-to-zero nor denormals-are-zero (MXCSR on x86-64,
// FPCR on AArch64, read afresh on each call). On other architectures the flush modes cannot
// be read portably, and this says no.
bool rounds_to_nearest_without_flushing() noexcept;

}  // namespace quenoril::detail
