// The bounds of the FMA paths, at each vector width: 256 bits (avx2_fma) and 512 bits
// (avx512). The divider bound: per lane vector of pairs, one true division (the reciprocal of
// the length) and one square root, both on the divider, which is not pipelined. No kernel
// built on that divider can beat this time per pair; nor can it beat the multiply-add bound
// below, nor the mixed bound, which takes both at once and is at least the larger of the two.
// (The sign kernel at p = 1 uses neither unit in its pair loop.)
#pragma once

#include <cstring>

namespace quenoril::bench {

// The width of the bounds that belong to a path, in lanes: 4 for avx2_fma, 8 for avx512, 0 for
// every other path and in builds without the bounds.
inline int bound_lanes(const char* path) {
#if defined(QUENORIL_BENCH_DIVIDER_BOUND)
    if (std::strcmp(path, "avx2_fma") == 0) return 4;
    if (std::strcmp(path, "avx512") == 0) return 8;
#endif
    static_cast<void>(path);
    return 0;
}

// Nanoseconds per pair of `rounds` rounds of 8 independent square roots and divisions of
// `lanes` (4 or 8) doubles each. Needs AVX2, and AVX-512F for 8 lanes; x86-64 builds only.
double divider_bound_ns_per_pair(int lanes, long rounds);

// The multiply-add bound at p coordinates: per lane vector and coordinate, eight operations on
// the multiply-add units (the square, the product with the weight, and two quotients of three
// each), timed as `rounds` rounds of 12 independent multiply-adds of `lanes` doubles. Needs
// FMA, and AVX-512F for 8 lanes.
double fma_bound_ns_per_pair(int lanes, int p, long rounds);

// The mixed bound at p coordinates: both units at once, as the kernel needs them. Per lane
// vector one square root and one division (the reciprocal of the length) and the 8p
// operations of the multiply-add bound above, independent but for each division's wait for
// its square root, and in registers only, timed as `rounds` rounds of three lane vectors: what
// a core whose divider and multiply-add units overlap perfectly, and that loads, stores and
// adds nothing, takes per pair. Needs FMA, and AVX-512F for 8 lanes.
double mixed_bound_ns_per_pair(int lanes, int p, long rounds);

}  // namespace quenoril::bench
