// What the running CPU and operating system let the library use, read afresh whenever it is
// asked (a few CPUID instructions) so that the module keeps no state between calls.
#pragma once

namespace quenoril::detail {

struct CpuFeatures {
    bool avx2 = false;  // AVX and AVX2 instructions, and the OS saves the YMM registers
    bool fma = false;   // FMA3, with the same OS support
};

CpuFeatures cpu_features() noexcept;

}  // namespace quenoril::detail
