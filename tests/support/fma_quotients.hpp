// The FMA quotient step of each FMA path alone, for testing it against hardware division:
// q[i] = a[i] / b[i] through one hardware reciprocal, for b[i] > 0 and operands inside the
// kernel's window. x86-64 only.
#pragma once

#include <cstddef>

#include "machine.hpp"

namespace quenoril::test {

struct FmaQuotientStep {
    const char* name;  // the path's
    bool (*runs_on)(const detail::CpuFeatures&);
    void (*quotients)(const double* a, const double* b, double* q, std::size_t count);
};

// One per FMA path of this build.
const FmaQuotientStep* fma_quotient_steps(std::size_t& count);

}  // namespace quenoril::test
