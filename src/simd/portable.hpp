// One lane per "vector": plain binary64 operations. Serves the portable path (the module's on
// processors without a vector path of their own, and a second plain-arithmetic path in the
// tests everywhere).
#pragma once

#include <cstddef>

namespace quenoril {
namespace {

struct PortableIsa {
    using vec = double;
    using mask = bool;
    static constexpr bool exact_fma_quotients = false;
    static constexpr std::size_t lanes = 1;

    static vec load(const double* p) { return *p; }
    static void store(double* p, vec v) { *p = v; }
    static vec broadcast(double v) { return v; }
    static vec zero() { return +0.0; }
    static vec add(vec a, vec b) { return a + b; }
    static vec sub(vec a, vec b) { return a - b; }
    static vec mul(vec a, vec b) { return a * b; }
    static vec div(vec a, vec b) { return a / b; }
    static vec sqrt(vec a) { return __builtin_sqrt(a); }
    // Unordered not-equal: true for NaN, as the scalar `len != 0` is.
    static mask nonzero(vec a) { return a != 0.0; }
    static vec select(mask m, vec if_true, vec if_false) { return m ? if_true : if_false; }
    static mask less(vec a, vec b) { return a < b; }
    // v where m is set, +0 elsewhere.
    static vec keep(mask m, vec v) { return m ? v : +0.0; }
};

}  // namespace
}  // namespace quenoril
