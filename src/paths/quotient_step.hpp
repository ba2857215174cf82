// The FMA quotient step of a path alone, as the FMA loops form each quotient: q[i] = RN(a[i] /
// b[i]) from one hardware reciprocal of b[i], for b[i] > 0 and operands inside the window
// (simd/avx2_fma.hpp). For the tests of the step against hardware division; the kernel does not
// call it. Include it inside a unit's target region, as paths/generic_ranks.hpp.
#pragma once

#include <cstddef>

namespace quenoril {
namespace {

template <class Isa>
void quotient_step(const double* a, const double* b, double* q, std::size_t count) {
    constexpr std::size_t L = Isa::lanes;
    const typename Isa::vec one = Isa::broadcast(1.0);
    std::size_t i = 0;
    for (; i + L <= count; i += L) {
        const typename Isa::vec divisor = Isa::load(b + i);
        Isa::store(q + i, Isa::quotient(Isa::load(a + i), divisor, Isa::div(one, divisor)));
    }
    for (; i < count; ++i) {
        const typename Isa::vec divisor = Isa::broadcast(b[i]);
        double lanes[L];
        Isa::store(lanes, Isa::quotient(Isa::broadcast(a[i]), divisor, Isa::div(one, divisor)));
        q[i] = lanes[0];
    }
}

}  // namespace
}  // namespace quenoril
