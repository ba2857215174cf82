// The vector algorithm, written once and instantiated per instruction set.
//
// Each lane carries its own point j through exactly the scalar sequence of the plain loop:
//   d = x_j - x_k per coordinate, q = (+0 + d0*d0) + d1*d1 + ..., len = sqrt(q),
//   if len != 0: d = (d / len) * w_k;  then d = d / S;  acc += d,  with k in order 0 .. n-1.
// Point k's coordinates and weight are broadcast to all lanes. IEEE division and square root
// are correctly rounded per lane, so every lane returns the bits of the plain loop, special
// values included. Several lane vectors are in flight per k so that the long-latency
// divisions and square roots of independent points overlap.
//
// Lanes whose length is zero (coincident points, underflowed squares) must not divide by
// that zero: the plain loop never performs that division, and doing it would raise
// divide-by-zero or invalid. Such lanes divide by 1 and multiply by 1 instead (no flag can
// arise: their d is tiny and finite) and then take the unchanged d by a select, which also
// keeps them exact when the caller flushes subnormal results to zero.
//
// Include this from one translation unit per instruction set: everything here has internal
// linkage, so each instantiation is compiled with its own unit's target options only.
#pragma once

#include <cstddef>

#include "paths/problem.hpp"
#include "simd/portable.hpp"

namespace quenoril {
namespace {

// Vectors per block: enough independent divisions to hide their latency, few enough that the
// block's arrays stay in registers (or, for many coordinates, in L1).
template <std::size_t P>
inline constexpr std::size_t block_vectors = P == 0 ? 4 : P <= 2 ? 4 : P <= 4 ? 3 : 2;

// P > 0: the coordinate count is known at compile time and the arrays are locals the
// compiler keeps in registers. P == 0: any count, with the arrays in the workspace.
template <class Isa, std::size_t B, std::size_t P>
struct Block {
    using V = typename Isa::vec;
    static constexpr std::size_t L = Isa::lanes;
    static constexpr std::size_t points = B * L;

    // Ranks of points j0 .. j0 + B*L - 1. d and acc hold p*B vectors each.
    static inline __attribute__((always_inline)) void rank(const detail::RankProblem& pr,
                                                           std::size_t cols, std::size_t j0,
                                                           V* d, V* acc) {
        const std::size_t n = pr.n;
        const double* const xj = pr.x + j0;
        const V total = Isa::broadcast(pr.total);
        const V one = Isa::broadcast(1.0);

        for (std::size_t i = 0; i < cols * B; ++i) acc[i] = Isa::zero();

        for (std::size_t k = 0; k < n; ++k) {
            const double* const xk = pr.x + k;
            V q[B];
            for (std::size_t b = 0; b < B; ++b) q[b] = Isa::zero();
            for (std::size_t c = 0; c < cols; ++c) {
                const V xkc = Isa::broadcast(xk[c * n]);
                for (std::size_t b = 0; b < B; ++b) {
                    const V diff = Isa::sub(Isa::load(xj + c * n + b * L), xkc);
                    d[c * B + b] = diff;
                    q[b] = Isa::add(q[b], Isa::mul(diff, diff));
                }
            }

            const V weight = Isa::broadcast(pr.w[k]);
            typename Isa::mask moving[B];
            V len[B], scale[B];
            for (std::size_t b = 0; b < B; ++b) {
                const V length = Isa::sqrt(q[b]);
                moving[b] = Isa::nonzero(length);
                len[b] = Isa::select(moving[b], length, one);
                scale[b] = Isa::select(moving[b], weight, one);
            }

            for (std::size_t c = 0; c < cols; ++c) {
                for (std::size_t b = 0; b < B; ++b) {
                    const V diff = d[c * B + b];
                    const V unit = Isa::mul(Isa::div(diff, len[b]), scale[b]);
                    const V term = Isa::div(Isa::select(moving[b], unit, diff), total);
                    acc[c * B + b] = Isa::add(acc[c * B + b], term);
                }
            }
        }

        for (std::size_t c = 0; c < cols; ++c) {
            for (std::size_t b = 0; b < B; ++b) Isa::store(pr.r + j0 + c * n + b * L, acc[c * B + b]);
        }
    }

    // Ranks whole blocks from row j on; returns the first row left over.
    static std::size_t rank_rows(const detail::RankProblem& pr, std::size_t j) {
        static_assert(points <= detail::max_block_points, "workspace too small for this block");
        if constexpr (P > 0) {
            V d[P * B], acc[P * B];
            for (; j + points <= pr.n; j += points) rank(pr, P, j, d, acc);
        } else {
            V* const d = reinterpret_cast<V*>(pr.workspace);
            V* const acc = d + pr.p * B;
            for (; j + points <= pr.n; j += points) rank(pr, pr.p, j, d, acc);
        }
        return j;
    }
};

// Whole blocks first, then single vectors, then single lanes: no lane ever holds a point
// outside the matrix, and nothing is read or written past n*p elements.
template <class Isa, std::size_t P>
void rank_all_rows(const detail::RankProblem& pr) {
    std::size_t j = Block<Isa, block_vectors<P>, P>::rank_rows(pr, 0);
    j = Block<Isa, 1, P>::rank_rows(pr, j);
    Block<PortableIsa, 1, P>::rank_rows(pr, j);
}

template <class Isa>
void generic_ranks(const detail::RankProblem& pr) {
    switch (pr.p) {
        case 1: return rank_all_rows<Isa, 1>(pr);
        case 2: return rank_all_rows<Isa, 2>(pr);
        case 3: return rank_all_rows<Isa, 3>(pr);
        case 4: return rank_all_rows<Isa, 4>(pr);
        case 5: return rank_all_rows<Isa, 5>(pr);
        case 6: return rank_all_rows<Isa, 6>(pr);
        case 7: return rank_all_rows<Isa, 7>(pr);
        case 8: return rank_all_rows<Isa, 8>(pr);
        default: return rank_all_rows<Isa, 0>(pr);
    }
}

}  // namespace
}  // namespace quenoril
