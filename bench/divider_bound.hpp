// The bounds of the AVX2 FMA path. The divider bound: per lane vector of four pairs, one true
// division (the reciprocal of the length) and one square root, both on the one divider that
// is not pipelined. No kernel built on that divider can beat this time per pair; nor can it
// beat the multiply-add bound below, whichever of the two is larger. (The sign kernel at
// p = 1 uses neither unit in its pair loop.)
#pragma once

namespace quenoril::bench {

// Nanoseconds per pair of `rounds` rounds of 8 independent 256-bit square roots and
// divisions (32 pairs a round). Needs AVX2; only x86-64 builds have it.
double divider_bound_ns_per_pair(long rounds);

// The multiply-add bound of the same path at p coordinates: per lane vector and coordinate,
// eight operations on the multiply-add units (the square, the product with the weight, and two
// quotients of three each), timed as `rounds` rounds of 16 independent 256-bit multiply-adds.
// Needs AVX2 and FMA.
double fma_bound_ns_per_pair(int p, long rounds);

}  // namespace quenoril::bench
