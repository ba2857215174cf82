// The vector algorithm, written once and instantiated per instruction set.
//
// Each lane takes a point j of its own; point k's coordinates and weight are broadcast to all
// lanes, and k runs in order 0 .. n-1. The kernel here carries every lane through exactly the
// sequence that include/quenoril.h defines: IEEE division and square root are correctly
// rounded per lane, so every lane returns the bits of the plain loop, special values included.
// Two other kernels return the same bits through other operations, each with its argument
// beside it: the sign kernel at p = 1 (below; paths/sign_window.hpp) and, on the paths with
// FMA, the exact multiply-add quotients and their pipelines (paths/fma_ranks.hpp). Several
// lane vectors are in flight per k so that the long-latency divisions and square roots of
// independent points overlap.
//
// Lanes whose length is zero (coincident points, underflowed squares) must not divide by
// that zero: the plain loop never performs that division, and doing it would raise
// divide-by-zero or invalid. Such lanes divide by 1 and multiply by 1 instead. Their d is
// finite (its square underflowed), so (d / 1) * 1 raises nothing and returns d itself in every
// rounding mode; with flush-to-zero d cannot be subnormal (it was itself a flushed result),
// and with denormals-are-zero a subnormal d reads as the same signed zero here as in d / S.
//
// The rows: whole blocks of several vectors, then whole single vectors, then the rows left
// over, fewer than a vector, which are copied into a staging area of one vector's rows whose
// lanes past the last row repeat it; that vector is ranked like any other and only its own
// rows are copied out. A repeated lane computes exactly what the last row's lane computes, so
// it raises no flag that the plain loop does not, and nothing past the arrays is read or
// written. The staged rows' count is a run-time value: one instantiation serves every length.
//
// What an instruction set provides (a struct of static members, see simd/):
//   vec, mask             a vector of `lanes` binary64 values and a lane mask
//   lanes                 lanes per vector
//   load, store           unaligned, lanes consecutive doubles
//   broadcast, zero       every lane v; every lane +0
//   add, sub, mul, div, sqrt
//                         lane-wise and correctly rounded in the caller's mode, exactly as the
//                         scalar operations (no fusing, no flush the scalar code would not do)
//   nonzero(a)            lanes with a != 0, true for NaN, a quiet compare
//   less(a, b)            lanes with a < b (called on finite values only)
//   select(m, t, f)       t where m, f elsewhere
//   keep(m, v)            v where m, +0 elsewhere
//   exact_fma_quotients   false, or true with the members paths/fma_ranks.hpp lists
//
// Include this from one translation unit per instruction set: everything here has internal
// linkage, so each instantiation is compiled with its own unit's target only.
#pragma once

#include <cstddef>

#include "paths/problem.hpp"
#include "paths/sign_window.hpp"

namespace quenoril {
namespace {

// The rows a kernel ranks (rows of the problem's y), from its first: coordinate c of row i at
// y[i + c * ldy], its rank at r[i + c * ldr]. Whole vectors are ranked in place; the last,
// staged rows from a copy.
struct Rows {
    const double* y;
    std::size_t ldy;
    double* r;
    std::size_t ldr;
};

inline Rows rows_from(const detail::RankProblem& pr, std::size_t j) {
    return {pr.y + j, pr.ldy, pr.r + (j - pr.row_begin), pr.ldr};
}

// Coordinates of a kernel: P when it is known at compile time, else the call's.
template <std::size_t P>
inline std::size_t coordinates(const detail::RankProblem& pr) {
    return P > 0 ? P : pr.p;
}

// The staging area of the rows left over: one vector's rows of y and of r, 2 * p * lanes
// values. P > 0: on the stack; P == 0: the workspace after the blocks' arrays.
template <class Isa, std::size_t P>
struct StagingArea {
    static_assert(Isa::lanes <= detail::max_lanes, "workspace too small for the staged rows");
    double local[P > 0 ? 2 * P * Isa::lanes : 1];
    double* values(const detail::RankProblem& pr) {
        if constexpr (P > 0) {
            return local;
        } else {
            return pr.workspace + detail::block_workspace_doubles(pr.p);
        }
    }
};

// Rows row .. row_end - 1, fewer than a vector, through the kernel's single-vector block.
template <class Isa, std::size_t P, class Kernel>
void rank_staged(const detail::RankProblem& pr, const Kernel& kernel, std::size_t row,
                 double* staging) {
    constexpr std::size_t L = Isa::lanes;
    const std::size_t count = pr.row_end - row, cols = coordinates<P>(pr);
    double* const y = staging;
    double* const r = staging + cols * L;
    for (std::size_t c = 0; c < cols; ++c) {
        const double* const column = pr.y + c * pr.ldy + row;
        for (std::size_t i = 0; i < L; ++i) y[c * L + i] = column[i < count ? i : count - 1];
    }
    kernel.template rank<1>(Rows{y, L, r, L});
    for (std::size_t c = 0; c < cols; ++c) {
        double* const column = pr.r + (row - pr.row_begin) + c * pr.ldr;
        for (std::size_t i = 0; i < count; ++i) column[i] = r[c * L + i];
    }
}

// Every row asked for: blocks of Kernel::block_vectors vectors, then single vectors, then the
// staged rows. A kernel provides `template <std::size_t B> void rank(Rows) const`.
template <class Isa, std::size_t P, class Kernel>
void rank_rows(const detail::RankProblem& pr, const Kernel& kernel) {
    constexpr std::size_t L = Isa::lanes, B = Kernel::block_vectors;
    static_assert(B * L <= detail::max_block_points, "workspace too small for this block");
    std::size_t j = pr.row_begin;
    for (; j + B * L <= pr.row_end; j += B * L) kernel.template rank<B>(rows_from(pr, j));
    if constexpr (B > 1) {
        for (; j + L <= pr.row_end; j += L) kernel.template rank<1>(rows_from(pr, j));
    }
    if constexpr (L > 1) {
        if (j < pr.row_end) {
            StagingArea<Isa, P> staging;
            rank_staged<Isa, P>(pr, kernel, j, staging.values(pr));
        }
    }
}

// acc += ((d / len) * w) / S with hardware division; lanes whose length is zero divide by 1
// and are scaled by 1, and so add d / S.
template <class Isa, std::size_t B>
struct HardwareTerms {
    using V = typename Isa::vec;
    using M = typename Isa::mask;
    static constexpr bool guards_differences = false;

    double total;

    inline __attribute__((always_inline)) void add(double w, std::size_t cols, const M* apart,
                                                   const V* len, const V* d, V* acc, M) const {
        const V one = Isa::broadcast(1.0);
        const V weight = Isa::broadcast(w);
        const V divisor = Isa::broadcast(total);
        V scale[B];
        for (std::size_t b = 0; b < B; ++b) scale[b] = Isa::select(apart[b], weight, one);
        for (std::size_t c = 0; c < cols; ++c) {
            for (std::size_t b = 0; b < B; ++b) {
                const V unit = Isa::mul(Isa::div(d[c * B + b], len[b]), scale[b]);
                const V term = Isa::div(unit, divisor);
                acc[c * B + b] = Isa::add(acc[c * B + b], term);
            }
        }
    }
};

// B vectors of points, their differences to each point k formed in the pair loop and handed,
// with the lengths, to Terms, which adds the terms (HardwareTerms above; the FMA paths' checked
// terms in paths/fma_ranks.hpp). d and acc hold cols * B vectors each.
template <class Isa, std::size_t B>
struct Block {
    using V = typename Isa::vec;
    using M = typename Isa::mask;
    static constexpr std::size_t L = Isa::lanes;

    template <class Terms>
    static inline __attribute__((always_inline)) void rank(const detail::RankProblem& pr,
                                                           const Terms& terms, std::size_t cols,
                                                           Rows rows, V* d, V* acc) {
        const std::size_t n = pr.n;
        const V one = Isa::broadcast(1.0);

        for (std::size_t i = 0; i < cols * B; ++i) acc[i] = Isa::zero();

        for (std::size_t k = 0; k < n; ++k) {
            const double* const xk = pr.x + k;
            V q[B];
            M tiny{};
            if constexpr (Terms::guards_differences) tiny = Isa::no_lanes();
            for (std::size_t b = 0; b < B; ++b) q[b] = Isa::zero();
            for (std::size_t c = 0; c < cols; ++c) {
                const V xkc = Isa::broadcast(xk[c * n]);
                for (std::size_t b = 0; b < B; ++b) {
                    const V diff = Isa::sub(Isa::load(rows.y + c * rows.ldy + b * L), xkc);
                    const V square = Isa::mul(diff, diff);
                    d[c * B + b] = diff;
                    q[b] = Isa::add(q[b], square);
                    if constexpr (Terms::guards_differences) {
                        tiny = Isa::either(tiny, Isa::tiny_nonzero(diff, square));
                    }
                }
            }

            M apart[B];  // lanes whose length to point k is non-zero (or NaN)
            V len[B];
            for (std::size_t b = 0; b < B; ++b) {
                const V length = Isa::sqrt(q[b]);
                apart[b] = Isa::nonzero(length);
                len[b] = Isa::select(apart[b], length, one);
            }
            terms.add(pr.w[k], cols, apart, len, d, acc, tiny);
        }

        for (std::size_t c = 0; c < cols; ++c) {
            for (std::size_t b = 0; b < B; ++b) {
                Isa::store(rows.r + c * rows.ldr + b * L, acc[c * B + b]);
            }
        }
    }

    // The same with the block's arrays as locals (P > 0), or in the workspace (P == 0).
    template <std::size_t P, class Terms>
    static inline __attribute__((always_inline)) void rank_with_arrays(
        const detail::RankProblem& pr, const Terms& terms, Rows rows) {
        if constexpr (P > 0) {
            V d[P * B], acc[P * B];
            rank(pr, terms, P, rows, d, acc);
        } else {
            V* const d = reinterpret_cast<V*>(pr.workspace);
            V* const acc = d + pr.p * B;
            rank(pr, terms, pr.p, rows, d, acc);
        }
    }
};

// Vectors per block of the hardware divisions: enough independent divisions to hide their
// latency, few enough that the block's arrays stay in registers (or, for many coordinates, in
// L1). P == 0 is any count, with the arrays in the workspace.
template <std::size_t P>
inline constexpr std::size_t hardware_block_vectors = P == 0 || P <= 2 ? 4 : P <= 4 ? 3 : 2;

template <class Isa, std::size_t P>
struct HardwareKernel {
    static constexpr std::size_t block_vectors = hardware_block_vectors<P>;
    const detail::RankProblem& pr;

    template <std::size_t B>
    void rank(Rows rows) const {
        Block<Isa, B>::template rank_with_arrays<P>(pr, HardwareTerms<Isa, B>{pr.total}, rows);
    }
};

// The sign kernel at p = 1 (see paths/sign_window.hpp for why it gives the plain loop's bits):
// r_j = the sum in k order of +c_k where x_j > x_k, -c_k where x_j < x_k, and +0 (which
// leaves the accumulator as it is) where they are equal, with c_k = RN(w_k / S). The quotient
// is formed afresh for every block of rows rather than kept for the call, so that the working
// storage stays independent of n; the divider does it alongside the compares and adds.
template <class Isa>
struct SignKernel {
    using V = typename Isa::vec;
    static constexpr std::size_t L = Isa::lanes;
    // Enough independent accumulators to cover the latency of the add, few enough that the
    // rows and accumulators stay in registers.
    static constexpr std::size_t block_vectors = L == 1 ? 8 : 4;
    const detail::RankProblem& pr;

    template <std::size_t B>
    void rank(Rows rows) const {
        V xj[B], acc[B];
        for (std::size_t b = 0; b < B; ++b) {
            xj[b] = Isa::load(rows.y + b * L);
            acc[b] = Isa::zero();
        }
        for (std::size_t k = 0; k < pr.n; ++k) {
            const double share = pr.w[k] / pr.total;
            const V towards = Isa::broadcast(share), away = Isa::broadcast(-share);
            const V xk = Isa::broadcast(pr.x[k]);
            for (std::size_t b = 0; b < B; ++b) {
                const V term = Isa::select(Isa::less(xk, xj[b]), towards,
                                           Isa::keep(Isa::less(xj[b], xk), away));
                acc[b] = Isa::add(acc[b], term);
            }
        }
        for (std::size_t b = 0; b < B; ++b) Isa::store(rows.r + b * L, acc[b]);
    }
};

// Calls Ranks::template with_count<P>(pr, args...) with P the call's coordinate count where
// the instruction set has a compile-time kernel for it (1 to 8; 16 and 32 where Ranks says so),
// and P = 0 (any count) otherwise.
template <class Ranks, class... Args>
void with_coordinate_count(const detail::RankProblem& pr, const Args&... args) {
    static_assert(detail::max_register_coordinates == 8, "one case per count below");
    switch (pr.p) {
        case 1: return Ranks::template with_count<1>(pr, args...);
        case 2: return Ranks::template with_count<2>(pr, args...);
        case 3: return Ranks::template with_count<3>(pr, args...);
        case 4: return Ranks::template with_count<4>(pr, args...);
        case 5: return Ranks::template with_count<5>(pr, args...);
        case 6: return Ranks::template with_count<6>(pr, args...);
        case 7: return Ranks::template with_count<7>(pr, args...);
        case 8: return Ranks::template with_count<8>(pr, args...);
        case 16:
            if constexpr (Ranks::unrolls_16_and_32) {
                return Ranks::template with_count<16>(pr, args...);
            }
            break;
        case 32:
            if constexpr (Ranks::unrolls_16_and_32) {
                return Ranks::template with_count<32>(pr, args...);
            }
            break;
        default: break;
    }
    return Ranks::template with_count<0>(pr, args...);
}

template <class Isa>
struct HardwareRanks {
    static constexpr bool unrolls_16_and_32 = false;
    template <std::size_t P>
    static void with_count(const detail::RankProblem& pr) {
        rank_rows<Isa, P>(pr, HardwareKernel<Isa, P>{pr});
    }
};

// The loops of an instruction set that use no FMA quotients: the sign kernel at p = 1 (for a
// call that sign_kernel_allowed admits) and the hardware divisions at any p.
template <class Isa>
struct PlainLoops {
    static void sign(const detail::RankProblem& pr) { rank_rows<Isa, 1>(pr, SignKernel<Isa>{pr}); }
    static void hardware(const detail::RankProblem& pr) {
        with_coordinate_count<HardwareRanks<Isa>>(pr);
    }
};

// The paths without FMA quotients.
template <class Isa>
void generic_ranks(const detail::RankProblem& pr) {
    static_assert(!Isa::exact_fma_quotients, "the FMA paths start from paths/fma_ranks.hpp");
    if (pr.p == 1 && detail::sign_kernel_allowed(pr)) return PlainLoops<Isa>::sign(pr);
    PlainLoops<Isa>::hardware(pr);
}

}  // namespace
}  // namespace quenoril
