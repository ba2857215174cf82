// The divider bound of the AVX2 FMA path: per lane vector of four pairs, one true division
// (the reciprocal of the length) and one square root, both on the one divider that is not
// pipelined. No kernel built on that divider can beat this time per pair.
#pragma once

namespace quenoril::bench {

// Nanoseconds per pair of `rounds` rounds of 8 independent 256-bit square roots and
// divisions (32 pairs a round). Needs AVX2; only x86-64 builds have it.
double divider_bound_ns_per_pair(long rounds);

}  // namespace quenoril::bench
