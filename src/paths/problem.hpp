// What every rank path receives: the sample, the points to rank against it, the weight total
// formed once per call, and the call's working storage.
//
// The points ranked are rows of y, each against all n points of the sample. A call that ranks
// the sample's own points passes y = x with ldy = n; a call at other points passes their own
// matrix. The paths do not tell the two apart: row j of y takes exactly the terms that a point
// of x at its place would, so the in-sample ranks and spans of them are this same problem.
#pragma once

#include <cstddef>

#include "exact_fp.hpp"

namespace quenoril::detail {

struct RankProblem {
    const double* x;   // n*p, column-major
    const double* w;   // n
    std::size_t n;
    std::size_t p;
    const double* y;   // the points to rank: row j, coordinate c at y[j + c * ldy]
    std::size_t ldy;
    std::size_t row_begin;  // the rows of y to rank, each against all n points:
    std::size_t row_end;    // 0 <= row_begin < row_end <= ldy
    double total;      // w[0] + w[1] + ... + w[n-1], summed in index order from +0
    double* r;         // row j, coordinate c at r[(j - row_begin) + c * ldr]; does not
    std::size_t ldr;   // overlap x, w or y on the vector paths
    double* workspace; // workspace_doubles(p) values, 64-byte aligned
};

// Are the rows ranked the sample's own (the in-sample call or a span of it)? Then a scan of x
// has read them already.
inline bool ranks_own_rows(const RankProblem& pr) noexcept {
    return pr.y == pr.x && pr.ldy == pr.n;
}

// Points per block on the widest path of the build, and lanes of its widest vector (the rows
// left over after the whole vectors are staged in a copy of one vector's rows): 4 vectors of
// 8 lanes on x86-64 (AVX-512), 4 of 2 on AArch64 (Advanced SIMD). Elsewhere the same bounds
// as AArch64 serve the portable path, whose blocks are at most 8 single lanes (the sign
// kernel's) and which stages no rows.
#if defined(__x86_64__)
inline constexpr std::size_t max_block_points = 32;
inline constexpr std::size_t max_lanes = 8;
#else
inline constexpr std::size_t max_block_points = 8;
inline constexpr std::size_t max_lanes = 2;
#endif

// Coordinates for which the paths keep their arrays as fixed-size locals, and take no working
// storage.
inline constexpr std::size_t max_register_coordinates = 8;

// Beyond this many coordinates a block's working arrays (2 * p * block points) would be
// many times the size of the caches, and the call takes the sequential path instead.
inline constexpr std::size_t max_vector_coordinates = std::size_t{1} << 16;

// The vector paths' working storage: a difference and an accumulator array per block, then
// the staged rows of y and r.
inline constexpr std::size_t block_workspace_doubles(std::size_t p) {
    return 2 * p * max_block_points;
}
inline constexpr std::size_t vector_workspace_doubles(std::size_t p) {
    return block_workspace_doubles(p) + 2 * p * max_lanes;
}

}  // namespace quenoril::detail
