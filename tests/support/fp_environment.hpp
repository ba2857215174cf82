// Floating-point environments the tests run the paths under: the four rounding modes, and on
// x86 flush-to-zero and denormals-are-zero, on AArch64 flush-to-zero (FPCR.FZ, which flushes
// both results and operands).
#pragma once

#include <cfenv>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace quenoril::test {

struct FpEnvironment {
    const char* name;
    int rounding;
    unsigned mxcsr_flush;  // MXCSR bits to set: FTZ (0x8000), DAZ (0x0040); on AArch64
                           // FTZ sets FPCR.FZ
};

inline std::vector<FpEnvironment> fp_environments() {
    std::vector<FpEnvironment> all = {{"to nearest", FE_TONEAREST, 0},
                                      {"upward", FE_UPWARD, 0},
                                      {"downward", FE_DOWNWARD, 0},
                                      {"toward zero", FE_TOWARDZERO, 0}};
#if defined(__x86_64__)
    all.push_back({"to nearest, flush to zero", FE_TONEAREST, 0x8000u});
    all.push_back({"to nearest, denormals are zero", FE_TONEAREST, 0x0040u});
    all.push_back({"downward, both", FE_DOWNWARD, 0x8040u});
#elif defined(__aarch64__)
    all.push_back({"to nearest, flush to zero", FE_TONEAREST, 0x8000u});
    all.push_back({"downward, flush to zero", FE_DOWNWARD, 0x8000u});
#endif
    return all;
}

// Sets an environment for the lifetime of the object and restores the caller's afterwards.
class ScopedFpEnvironment {
public:
    explicit ScopedFpEnvironment(const FpEnvironment& env) {
        std::fegetenv(&saved_);
        std::fesetround(env.rounding);
#if defined(__x86_64__)
        _mm_setcsr(_mm_getcsr() | env.mxcsr_flush);
#elif defined(__aarch64__)
        if (env.mxcsr_flush & 0x8000u) {
            unsigned long fpcr;
            __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
            fpcr |= 1ul << 24;
            __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
        }
#endif
    }
    ~ScopedFpEnvironment() { std::fesetenv(&saved_); }
    ScopedFpEnvironment(const ScopedFpEnvironment&) = delete;
    ScopedFpEnvironment& operator=(const ScopedFpEnvironment&) = delete;

private:
    std::fenv_t saved_;
};

}  // namespace quenoril::test
