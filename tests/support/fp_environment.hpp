// Floating-point environments the tests run the paths under: the four rounding modes, and on
// x86 flush-to-zero and denormals-are-zero (MXCSR.FTZ and MXCSR.DAZ), on AArch64 flush-to-zero
// (FPCR.FZ, which flushes both results and operands).
#pragma once

#include <cfenv>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace quenoril::test {

struct FpEnvironment {
    const char* name;
    int rounding;
    bool flush_results;   // a subnormal result becomes a zero of its sign
    bool flush_operands;  // a subnormal operand reads as a zero of its sign
};

// The first is the default environment of a C program.
inline std::vector<FpEnvironment> fp_environments() {
    std::vector<FpEnvironment> all = {{"to nearest", FE_TONEAREST, false, false},
                                      {"upward", FE_UPWARD, false, false},
                                      {"downward", FE_DOWNWARD, false, false},
                                      {"toward zero", FE_TOWARDZERO, false, false}};
#if defined(__x86_64__)
    all.push_back({"to nearest, flush to zero", FE_TONEAREST, true, false});
    all.push_back({"to nearest, denormals are zero", FE_TONEAREST, false, true});
    all.push_back({"downward, both", FE_DOWNWARD, true, true});
#elif defined(__aarch64__)
    all.push_back({"to nearest, flush to zero", FE_TONEAREST, true, true});
    all.push_back({"downward, flush to zero", FE_DOWNWARD, true, true});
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
        saved_mxcsr_ = _mm_getcsr();
        constexpr unsigned ftz = 0x8000u, daz = 0x0040u;
        _mm_setcsr(_mm_getcsr() | (env.flush_results ? ftz : 0u) | (env.flush_operands ? daz : 0u));
#elif defined(__aarch64__)
        // FZ flushes operands and results together; no entry asks for one without the other.
        if (env.flush_results || env.flush_operands) {
            unsigned long fpcr;
            __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
            fpcr |= 1ul << 24;
            __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
        }
#endif
    }
    // MXCSR by hand as well: MinGW-w64's fesetenv (seen under Wine) leaves its FTZ and DAZ bits
    // set, and they would carry over into every later environment and test.
    ~ScopedFpEnvironment() {
        std::fesetenv(&saved_);
#if defined(__x86_64__)
        _mm_setcsr(saved_mxcsr_);
#endif
    }
    ScopedFpEnvironment(const ScopedFpEnvironment&) = delete;
    ScopedFpEnvironment& operator=(const ScopedFpEnvironment&) = delete;

private:
    std::fenv_t saved_;
#if defined(__x86_64__)
    unsigned saved_mxcsr_;
#endif
};

}  // namespace quenoril::test
