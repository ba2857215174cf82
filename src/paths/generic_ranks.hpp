// The vector algorithm, written once and instantiated per instruction set.
//
// Each lane carries its own point j through exactly the sequence that include/quenoril.h
// defines, with k in order 0 .. n-1. Point k's coordinates and weight are broadcast to all
// lanes. IEEE division and square root are correctly rounded per lane, so every lane returns
// the bits of the plain loop, special values included. Several lane vectors are in flight per
// k so that the long-latency divisions and square roots of independent points overlap.
//
// Lanes whose length is zero (coincident points, underflowed squares) must not divide by
// that zero: the plain loop never performs that division, and doing it would raise
// divide-by-zero or invalid. Such lanes divide by 1 and multiply by 1 instead. Their d is
// finite (its square underflowed), so (d / 1) * 1 raises nothing and returns d itself in every
// rounding mode; with flush-to-zero d cannot be subnormal (it was itself a flushed result),
// and with denormals-are-zero a subnormal d reads as the same signed zero here as in d / S.
// (The FMA pipelines, where every pair is inside their window, divide by len + 2^-400
// instead: divisor_length says why that is exact.)
//
// At p = 1, inside a window of the data and the floating-point environment, the sign kernel
// below gives the same bits with two compares, two selects and an add per lane vector and
// point k (paths/sign_window.hpp says why).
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
//   exact_fma_quotients   false, or true with the members the FMA quotients need:
//     window_low, window_high   the divisors and weights the quotients stay exact for
//     exact_mode()              the caller's environment allows them (per call)
//     quotient(a, b, y)         RN(a / b) from y = RN(1 / b), b > 0 inside the window
//     tiny_nonzero(d, d * d)    lanes with a non-zero difference below 2^-300
//     outside_window(v)         lanes outside [window_low, window_high], NaN included
//     no_lanes, either, any     the empty mask, the union of two, whether one is set
//
// Include this from one translation unit per instruction set: everything here has internal
// linkage, so each instantiation is compiled with its own unit's target options only.
#pragma once

#include <cstddef>

#include "paths/problem.hpp"
#include "paths/sign_window.hpp"
#include "simd/portable.hpp"

namespace quenoril {
namespace {

// Vectors per block: enough independent divisions to hide their latency, few enough that the
// block's arrays stay in registers (or, for many coordinates, in L1). The FMA path's guarded
// loop, for calls outside the pipeline's window, takes the same blocks. P == 0 (any count,
// arrays in the workspace) takes four: the FMA quotients' longer chains need more vectors in
// flight than the registers hold.
template <class Isa, std::size_t P>
inline constexpr std::size_t block_vectors =
    P == 0 ? 4 : Isa::exact_fma_quotients ? (P <= 2 ? 3 : 2) : (P <= 2 ? 4 : P <= 4 ? 3 : 2);

// Vectors per block of the FMA path's pipelined loop. Its pipeline across k (below) hides the
// divider's latency itself; below 8 coordinates few vectors, whose stages stay in registers,
// measured fastest (p = 2: four, against three; p = 3 to 7: two, against three), from 8 on
// three (against one, two and four).
template <class Isa, std::size_t P>
inline constexpr std::size_t pipelined_vectors =
    P == 2 ? 4 : P == 0 || P >= 8 ? 3 : block_vectors<Isa, P>;

// What a call fixes for the exact FMA quotients (paths whose Isa has them).
struct TotalDivisor {
    bool fma = false;        // the caller's mode and the total allow FMA quotients
    double magnitude = 1.0;  // |S|
    double reciprocal = 1.0; // RN(1 / |S|)
    double sign = 1.0;       // the sign of S, folded into the weights
    bool guard_differences = false;  // x has values from which a tiny difference can arise
    bool every_pair = false;  // every weight and every pair's length inside the window
};

// One pass over the call's data in place of the per-pair guards. If every x is finite with
// every non-zero |x| in [2^-147, 2^190), every non-zero difference is a multiple of 2^-199
// (the spacing at 2^-147) and at most 2^191, so with up to 2^16 coordinates every non-zero
// length lies in [2^-199, 2^199.5]: inside the window, as are the differences (at least
// 2^-199, far above the 2^-300 the quotients need). Bit tests only: nothing is raised here.
template <class Isa>
bool every_pair_in_window(const detail::RankProblem& pr) {
    constexpr unsigned long long magnitude_mask = 0x7FFFFFFFFFFFFFFFULL;
    constexpr unsigned long long x_low = 0x36C0000000000000ULL;   // 2^-147
    constexpr unsigned long long x_high = 0x4BD0000000000000ULL;  // 2^190, excluded
    constexpr unsigned long long w_low = 0x3370000000000000ULL;   // 2^-200
    constexpr unsigned long long w_high = 0x4C70000000000000ULL;  // 2^200
    static_assert(Isa::window_low == 0x1p-200 && Isa::window_high == 0x1p200);
    bool inside = true;
    for (std::size_t i = 0; i < pr.n * pr.p; ++i) {
        unsigned long long bits;
        __builtin_memcpy(&bits, pr.x + i, sizeof bits);
        bits &= magnitude_mask;
        inside &= bits == 0 || (bits >= x_low && bits < x_high);
    }
    for (std::size_t k = 0; k < pr.n; ++k) {
        unsigned long long bits;
        __builtin_memcpy(&bits, pr.w + k, sizeof bits);
        bits &= magnitude_mask;
        inside &= bits == 0 || (bits >= w_low && bits <= w_high);
    }
    return inside;
}

// A non-zero difference of two doubles is at least 2^-300 in magnitude unless both are below
// 2^-247: the doubles from 2^-247 up are multiples of 2^-299 (their spacing at 2^-247) and the
// largest one below it is 2^-247 - 2^-300. So differences below 2^-300 can only come from
// non-zero coordinates below 2^-247. One pass over x tells whether the
// per-difference guard is needed at all; ordinary data never pays for it.
inline bool has_tiny_coordinates(const double* x, std::size_t count) {
    constexpr unsigned long long magnitude_mask = 0x7FFFFFFFFFFFFFFFULL;
    constexpr unsigned long long below = 0x3080000000000000ULL;  // bits of 2^-247
    bool tiny = false;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned long long bits;
        __builtin_memcpy(&bits, x + i, sizeof bits);
        bits &= magnitude_mask;
        tiny |= bits - 1 < below - 1;  // 0 < |x| < 2^-247, unsigned
    }
    return tiny;
}

template <class Isa>
TotalDivisor total_divisor(const detail::RankProblem& pr) {
    TotalDivisor t;
    if constexpr (Isa::exact_fma_quotients) {
        const double total = pr.total;
        const double magnitude = __builtin_fabs(total);
        // Quiet comparisons: a NaN total must not raise invalid here.
        if (Isa::exact_mode() && __builtin_isgreaterequal(magnitude, Isa::window_low) &&
            __builtin_islessequal(magnitude, Isa::window_high)) {
            t.fma = true;
            t.magnitude = magnitude;
            t.reciprocal = 1.0 / magnitude;
            t.sign = __builtin_signbit(total) ? -1.0 : 1.0;
            t.guard_differences = has_tiny_coordinates(pr.x, pr.n * pr.p);
            t.every_pair = !t.guard_differences && every_pair_in_window<Isa>(pr);
        }
    }
    return t;
}

template <class Isa>
bool weight_in_window(double w) {
    const double magnitude = __builtin_fabs(w);
    return w == 0.0 || (__builtin_isgreaterequal(magnitude, Isa::window_low) &&
                        __builtin_islessequal(magnitude, Isa::window_high));
}

// P > 0: the coordinate count is known at compile time and the arrays are locals the
// compiler keeps in registers where they fit. P == 0: any count, with the arrays in the workspace.
template <class Isa, std::size_t B, std::size_t P>
struct Block {
    using V = typename Isa::vec;
    using M = typename Isa::mask;
    static constexpr std::size_t L = Isa::lanes;
    static constexpr std::size_t points = B * L;

    // Ranks of points j0 .. j0 + B*L - 1, all below row_end. d and acc hold p*B vectors each.
    // GuardDifferences: check every difference against the window (only when x has tiny
    // coordinates).
    template <bool GuardDifferences>
    static inline __attribute__((always_inline)) void rank(const detail::RankProblem& pr,
                                                           const TotalDivisor& divisor,
                                                           std::size_t cols, std::size_t j0,
                                                           V* d, V* acc) {
        const std::size_t n = pr.n;
        const double* const xj = pr.x + j0;
        const V one = Isa::broadcast(1.0);

        for (std::size_t i = 0; i < cols * B; ++i) acc[i] = Isa::zero();

        for (std::size_t k = 0; k < n; ++k) {
            const double* const xk = pr.x + k;
            V q[B];
            [[maybe_unused]] M tiny{};
            if constexpr (GuardDifferences) tiny = Isa::no_lanes();
            for (std::size_t b = 0; b < B; ++b) q[b] = Isa::zero();
            for (std::size_t c = 0; c < cols; ++c) {
                const V xkc = Isa::broadcast(xk[c * n]);
                for (std::size_t b = 0; b < B; ++b) {
                    const V diff = Isa::sub(Isa::load(xj + c * n + b * L), xkc);
                    const V square = Isa::mul(diff, diff);
                    d[c * B + b] = diff;
                    q[b] = Isa::add(q[b], square);
                    if constexpr (GuardDifferences) {
                        tiny = Isa::either(tiny, Isa::tiny_nonzero(diff, square));
                    }
                }
            }

            M moving[B];
            V len[B];
            for (std::size_t b = 0; b < B; ++b) {
                const V length = Isa::sqrt(q[b]);
                moving[b] = Isa::nonzero(length);
                len[b] = Isa::select(moving[b], length, one);
            }

            if constexpr (Isa::exact_fma_quotients) {
                if (divisor.every_pair) {
                    add_terms_fma(pr.w[k], divisor, cols, moving, len, d, acc);
                    continue;
                }
                if (divisor.fma && weight_in_window<Isa>(pr.w[k])) {
                    M outside = Isa::no_lanes();
                    if constexpr (GuardDifferences) outside = tiny;
                    for (std::size_t b = 0; b < B; ++b) {
                        outside = Isa::either(outside, Isa::outside_window(len[b]));
                    }
                    if (!Isa::any(outside)) {
                        add_terms_fma(pr.w[k], divisor, cols, moving, len, d, acc);
                        continue;
                    }
                }
            }
            add_terms(pr.w[k], pr.total, cols, moving, len, d, acc);
        }

        for (std::size_t c = 0; c < cols; ++c) {
            double* const rj = pr.r + (j0 - pr.row_begin) + c * pr.ldr;
            for (std::size_t b = 0; b < B; ++b) Isa::store(rj + b * L, acc[c * B + b]);
        }
    }

    // The squared lengths from points j0 .. j0 + B*L - 1 to point k, for the pipelines, where
    // every pair is inside the window: +0 + d0*d0 is d0*d0 there (a square is never -0, and NaN
    // is outside the window), so the sum starts at the first square.
    static inline __attribute__((always_inline)) void squared_lengths(
        const detail::RankProblem& pr, std::size_t j0, std::size_t cols, std::size_t k, V* q) {
        const std::size_t n = pr.n;
        const double* const xj = pr.x + j0;
        const V xk0 = Isa::broadcast(pr.x[k]);
        for (std::size_t b = 0; b < B; ++b) {
            const V diff = Isa::sub(Isa::load(xj + b * L), xk0);
            q[b] = Isa::mul(diff, diff);
        }
        for (std::size_t c = 1; c < cols; ++c) {
            const V xkc = Isa::broadcast(pr.x[k + c * n]);
            for (std::size_t b = 0; b < B; ++b) {
                const V diff = Isa::sub(Isa::load(xj + c * n + b * L), xkc);
                q[b] = Isa::add(q[b], Isa::mul(diff, diff));
            }
        }
    }

    // A length as the pipelines divide by it: len + 2^-400. Every pair inside the window has a
    // non-zero length of at least 2^-199, whose half ulp (2^-252 or more) is far above 2^-400,
    // so rounded to nearest (which the pipelines run in) the sum is the length itself. A zero
    // length becomes 2^-400, with the exact reciprocal 2^400; its pair's differences are all
    // zero (any non-zero one would give a length of 2^-199 or more), so the FMA quotient of each
    // is a zero, and so is the term formed from it with w_k in place of the plain loop's d / S.
    // Either zero leaves the accumulator as it is: it starts at +0, and rounded to nearest a sum
    // is -0 only when both addends are, so it is never -0, and adding a zero of either sign to
    // anything else returns it unchanged. So zero lengths need no select of a unit divisor and a
    // unit scale, and the adds raise only inexact, which the FMA path does not keep anyway.
    static inline __attribute__((always_inline)) V divisor_length(V length) {
        return Isa::add(length, Isa::broadcast(0x1p-400));
    }

    // Every pair inside the window (checked once for the call), 0 < P < 8: a software pipeline
    // across k. While the terms of point k are formed on the multiply-add units, the divider
    // takes the reciprocals of point k + 1's lengths and the square roots of point k + 2's,
    // so that its long latencies overlap the work instead of stalling it. Past the last
    // point the stages repeat the last one (the same operations again, raising nothing new).
    static inline __attribute__((always_inline)) void rank_pipelined(const detail::RankProblem& pr,
                                                                     const TotalDivisor& divisor,
                                                                     std::size_t j0, V* acc) {
        if constexpr (Isa::exact_fma_quotients && P > 0) {
            const std::size_t n = pr.n;
            const double* const xj = pr.x + j0;
            const V one = Isa::broadcast(1.0);
            const V magnitude = Isa::broadcast(divisor.magnitude);
            const V reciprocal = Isa::broadcast(divisor.reciprocal);

            for (std::size_t i = 0; i < P * B; ++i) acc[i] = Isa::zero();

            auto length = [&](std::size_t k, V* out) {
                V q[B];
                squared_lengths(pr, j0, P, k, q);
                for (std::size_t b = 0; b < B; ++b) out[b] = Isa::sqrt(q[b]);
            };
            // Stage k + 1 -> k: the divisor and its reciprocal.
            auto prepare = [&](const V* raw, V* len, V* inverse) {
                for (std::size_t b = 0; b < B; ++b) {
                    len[b] = divisor_length(raw[b]);
                    inverse[b] = Isa::div(one, len[b]);
                }
            };

            V raw_next[B];          // square roots of point k + 1
            V len[B], inverse[B];   // point k
            {
                V raw[B];
                length(0, raw);
                prepare(raw, len, inverse);
                length(n > 1 ? 1 : 0, raw_next);
            }
            for (std::size_t k = 0; k < n; ++k) {
                // The divisions of point k + 1 first: their operands are ready, so the divider
                // starts on them at once, and the square roots of point k + 2 queue behind.
                V len_next[B], inverse_next[B];
                prepare(raw_next, len_next, inverse_next);
                V raw_after[B];
                length(k + 2 < n ? k + 2 : n - 1, raw_after);

                const V weight = Isa::broadcast(pr.w[k] * divisor.sign);
                for (std::size_t c = 0; c < P; ++c) {
                    const V xkc = Isa::broadcast(pr.x[k + c * n]);
                    for (std::size_t b = 0; b < B; ++b) {
                        const V diff = Isa::sub(Isa::load(xj + c * n + b * L), xkc);
                        const V unit = Isa::quotient(diff, len[b], inverse[b]);
                        const V term = Isa::quotient(Isa::mul(unit, weight), magnitude, reciprocal);
                        acc[c * B + b] = Isa::add(acc[c * B + b], term);
                    }
                }
                for (std::size_t b = 0; b < B; ++b) {
                    len[b] = len_next[b];
                    inverse[b] = inverse_next[b];
                    raw_next[b] = raw_after[b];
                }
            }
            for (std::size_t c = 0; c < P; ++c) {
                double* const rj = pr.r + (j0 - pr.row_begin) + c * pr.ldr;
                for (std::size_t b = 0; b < B; ++b) Isa::store(rj + b * L, acc[c * B + b]);
            }
        }
    }

    // The same pipeline from 8 coordinates on, where a point's terms are long enough to hide a
    // whole stage: the pass over the coordinates that forms the terms of point k (each x_j row
    // loaded once for both) also sums the squares of point k + 2, whose square roots and
    // reciprocals the divider then takes during point k + 1; so neither the divider's
    // latencies nor the chain of additions in a length stall the terms. From 8 coordinates on
    // this measured 7 to 10% faster than the lengths in a pass of their own (below 8, slower
    // than the loop above). Past the last point the stages repeat the last one, as above.
    // cols is P when P > 0; acc holds cols * B vectors (registers or the workspace).
    struct Stage {
        V len[B];      // the lengths as divisors (divisor_length)
        V inverse[B];  // RN(1 / len)
        V weight;      // w * sign(S)
    };

    static inline __attribute__((always_inline)) void rank_pipelined_wide(
        const detail::RankProblem& pr, const TotalDivisor& divisor, std::size_t cols,
        std::size_t j0, V* acc) {
        if constexpr (Isa::exact_fma_quotients) {
            const std::size_t n = pr.n;
            const double* const xj = pr.x + j0;
            const V magnitude = Isa::broadcast(divisor.magnitude);
            const V reciprocal = Isa::broadcast(divisor.reciprocal);

            for (std::size_t i = 0; i < cols * B; ++i) acc[i] = Isa::zero();

            auto finish = [&](std::size_t k, const V* q, Stage& s) {
                const V one = Isa::broadcast(1.0);
                s.weight = Isa::broadcast(pr.w[k] * divisor.sign);
                for (std::size_t b = 0; b < B; ++b) {
                    s.len[b] = divisor_length(Isa::sqrt(q[b]));
                    s.inverse[b] = Isa::div(one, s.len[b]);
                }
            };
            // The term of point k at coordinate c in two halves, the second taken one
            // coordinate later (two short chains per pass instead of one long one measured
            // faster); and the square of point `ahead` summed.
            auto scaled_unit = [&](const Stage& stage, std::size_t c, V xkc, V xac, V* q, V* t) {
                for (std::size_t b = 0; b < B; ++b) {
                    const V row = Isa::load(xj + c * n + b * L);
                    const V diff = Isa::sub(row, xkc);
                    const V unit = Isa::quotient(diff, stage.len[b], stage.inverse[b]);
                    t[b] = Isa::mul(unit, stage.weight);
                    const V ahead = Isa::sub(row, xac);
                    const V square = Isa::mul(ahead, ahead);
                    q[b] = c == 0 ? square : Isa::add(q[b], square);
                }
            };
            auto accumulate = [&](std::size_t c, const V* t) {
                for (std::size_t b = 0; b < B; ++b) {
                    const V term = Isa::quotient(t[b], magnitude, reciprocal);
                    acc[c * B + b] = Isa::add(acc[c * B + b], term);
                }
            };

            Stage even, odd;
            {
                V q[B];
                squared_lengths(pr, j0, cols, 0, q);
                finish(0, q, even);
                const std::size_t second = n > 1 ? 1 : 0;
                squared_lengths(pr, j0, cols, second, q);
                finish(second, q, odd);
            }
            // Point k's terms from its stage, which then takes point k + 2's divisors: one stage
            // for the even points and one for the odd, so that no stage is copied (copying it
            // cost 6% at 8 coordinates, where it does not stay in registers).
            auto step = [&](std::size_t k, Stage& stage) {
                const std::size_t ahead = k + 2 < n ? k + 2 : n - 1;
                V q[B], previous[B];
                scaled_unit(stage, 0, Isa::broadcast(pr.x[k]), Isa::broadcast(pr.x[ahead]), q,
                            previous);
                for (std::size_t c = 1; c < cols; ++c) {
                    V t[B];
                    scaled_unit(stage, c, Isa::broadcast(pr.x[k + c * n]),
                                Isa::broadcast(pr.x[ahead + c * n]), q, t);
                    accumulate(c - 1, previous);
                    for (std::size_t b = 0; b < B; ++b) previous[b] = t[b];
                }
                accumulate(cols - 1, previous);
                finish(ahead, q, stage);
            };
            std::size_t k = 0;
            for (; k + 2 <= n; k += 2) {
                step(k, even);
                step(k + 1, odd);
            }
            if (k < n) step(k, even);
            for (std::size_t c = 0; c < cols; ++c) {
                double* const rj = pr.r + (j0 - pr.row_begin) + c * pr.ldr;
                for (std::size_t b = 0; b < B; ++b) Isa::store(rj + b * L, acc[c * B + b]);
            }
        }
    }

    // acc += ((d / len) * w) / S with hardware division; lanes whose length is zero divide by
    // 1 and are scaled by 1, and so add d / S.
    static inline __attribute__((always_inline)) void add_terms(double w, double total,
                                                                std::size_t cols,
                                                                const M* moving, const V* len,
                                                                const V* d, V* acc) {
        const V one = Isa::broadcast(1.0);
        const V weight = Isa::broadcast(w);
        const V divisor = Isa::broadcast(total);
        V scale[B];
        for (std::size_t b = 0; b < B; ++b) scale[b] = Isa::select(moving[b], weight, one);
        for (std::size_t c = 0; c < cols; ++c) {
            for (std::size_t b = 0; b < B; ++b) {
                const V unit = Isa::mul(Isa::div(d[c * B + b], len[b]), scale[b]);
                const V term = Isa::div(unit, divisor);
                acc[c * B + b] = Isa::add(acc[c * B + b], term);
            }
        }
    }

    // The same terms with exact FMA quotients, every operand inside the window. Lanes whose
    // length is zero divide by 1 (y = 1 gives q = d exactly) and are scaled by the sign of S
    // only, so that they add d / S.
    static inline __attribute__((always_inline)) void add_terms_fma(
        double w, const TotalDivisor& divisor, std::size_t cols, const M* moving, const V* len,
        const V* d, V* acc) {
        if constexpr (Isa::exact_fma_quotients) {
            const V one = Isa::broadcast(1.0);
            const V weight = Isa::broadcast(w * divisor.sign);
            const V sign = Isa::broadcast(divisor.sign);
            const V magnitude = Isa::broadcast(divisor.magnitude);
            const V reciprocal = Isa::broadcast(divisor.reciprocal);
            V inverse[B], scale[B];
            for (std::size_t b = 0; b < B; ++b) {
                inverse[b] = Isa::div(one, len[b]);
                scale[b] = Isa::select(moving[b], weight, sign);
            }
            for (std::size_t c = 0; c < cols; ++c) {
                for (std::size_t b = 0; b < B; ++b) {
                    const V unit = Isa::quotient(d[c * B + b], len[b], inverse[b]);
                    const V term = Isa::quotient(Isa::mul(unit, scale[b]), magnitude, reciprocal);
                    acc[c * B + b] = Isa::add(acc[c * B + b], term);
                }
            }
        }
    }

    // Ranks whole blocks from row j on, up to row_end; returns the first row left over.
    static std::size_t rank_rows(const detail::RankProblem& pr, const TotalDivisor& divisor,
                                 std::size_t j) {
        static_assert(points <= detail::max_block_points, "workspace too small for this block");
        if constexpr (Isa::exact_fma_quotients) {
            if (divisor.guard_differences) return rank_rows_from<true>(pr, divisor, j);
        }
        return rank_rows_from<false>(pr, divisor, j);
    }

    template <bool GuardDifferences>
    static std::size_t rank_rows_from(const detail::RankProblem& pr, const TotalDivisor& divisor,
                                      std::size_t j) {
        if constexpr (Isa::exact_fma_quotients) {
            if (divisor.every_pair) {
                if constexpr (P > 0 && P < 8) {
                    V acc[P * B];
                    for (; j + points <= pr.row_end; j += points) {
                        rank_pipelined(pr, divisor, j, acc);
                    }
                } else if constexpr (P > 0) {
                    V acc[P * B];
                    for (; j + points <= pr.row_end; j += points) {
                        rank_pipelined_wide(pr, divisor, P, j, acc);
                    }
                } else {
                    V* const acc = reinterpret_cast<V*>(pr.workspace);
                    for (; j + points <= pr.row_end; j += points) {
                        rank_pipelined_wide(pr, divisor, pr.p, j, acc);
                    }
                }
                return j;
            }
        }
        if constexpr (P > 0) {
            V d[P * B], acc[P * B];
            for (; j + points <= pr.row_end; j += points) {
                rank<GuardDifferences>(pr, divisor, P, j, d, acc);
            }
        } else {
            V* const d = reinterpret_cast<V*>(pr.workspace);
            V* const acc = d + pr.p * B;
            for (; j + points <= pr.row_end; j += points) {
                rank<GuardDifferences>(pr, divisor, pr.p, j, d, acc);
            }
        }
        return j;
    }
};

// The sign kernel at p = 1 (see paths/sign_window.hpp for why it gives the plain loop's bits):
// r_j = the sum in k order of +c_k where x_j > x_k, -c_k where x_j < x_k, and +0 (which
// leaves the accumulator as it is) where they are equal, with c_k = RN(w_k / S). The quotient
// is formed afresh for every block of rows rather than kept for the call, so that the working
// storage stays independent of n; the divider does it alongside the compares and adds.
template <class Isa, std::size_t B>
struct SignBlock {
    using V = typename Isa::vec;
    static constexpr std::size_t L = Isa::lanes;
    static constexpr std::size_t points = B * L;

    // Ranks whole blocks from row j on; returns the first row left over.
    static std::size_t rank_rows(const detail::RankProblem& pr, std::size_t j) {
        for (; j + points <= pr.row_end; j += points) rank(pr, j);
        return j;
    }

    static inline __attribute__((always_inline)) void rank(const detail::RankProblem& pr,
                                                           std::size_t j0) {
        V xj[B], acc[B];
        for (std::size_t b = 0; b < B; ++b) {
            xj[b] = Isa::load(pr.x + j0 + b * L);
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
        for (std::size_t b = 0; b < B; ++b) Isa::store(pr.r + (j0 - pr.row_begin) + b * L, acc[b]);
    }
};

// Rows per sign block: enough independent accumulators to cover the latency of the add, few
// enough that the rows and accumulators stay in registers.
template <class Isa>
inline constexpr std::size_t sign_block_vectors = Isa::lanes == 1 ? 8 : 4;

template <class Isa>
void sign_ranks(const detail::RankProblem& pr) {
    std::size_t j = SignBlock<Isa, sign_block_vectors<Isa>>::rank_rows(pr, pr.row_begin);
    j = SignBlock<Isa, 1>::rank_rows(pr, j);
    SignBlock<PortableIsa, 1>::rank_rows(pr, j);
}

// Whole blocks first, then single vectors, then single lanes: no lane ever holds a point
// outside the rows asked for, so nothing is read past the matrix or written past r.
template <class Isa, std::size_t B, std::size_t P>
void rank_rows_in_blocks(const detail::RankProblem& pr, const TotalDivisor& divisor) {
    std::size_t j = Block<Isa, B, P>::rank_rows(pr, divisor, pr.row_begin);
    j = Block<Isa, 1, P>::rank_rows(pr, divisor, j);
    Block<PortableIsa, 1, P>::rank_rows(pr, divisor, j);
}

template <class Isa, std::size_t P>
void rank_all_rows(const detail::RankProblem& pr, const TotalDivisor& divisor) {
    if constexpr (Isa::exact_fma_quotients) {
        if (divisor.every_pair) {
            return rank_rows_in_blocks<Isa, pipelined_vectors<Isa, P>, P>(pr, divisor);
        }
    }
    // Past the registers the guarded loop keeps its arrays in the workspace, for any count.
    if constexpr (P > detail::max_register_coordinates) {
        return rank_rows_in_blocks<Isa, block_vectors<Isa, 0>, 0>(pr, divisor);
    } else {
        return rank_rows_in_blocks<Isa, block_vectors<Isa, P>, P>(pr, divisor);
    }
}

// With FMA quotients the pipelined loop also has compile-time loops for the common larger
// counts, 16 and 32 (fully unrolled, measured faster than the loop for any count); other
// paths take that loop for them.
template <class Isa, std::size_t P>
void rank_common_count(const detail::RankProblem& pr, const TotalDivisor& divisor) {
    if constexpr (Isa::exact_fma_quotients) {
        return rank_all_rows<Isa, P>(pr, divisor);
    } else {
        return rank_all_rows<Isa, 0>(pr, divisor);
    }
}

template <class Isa>
void generic_ranks(const detail::RankProblem& pr) {
    if (pr.p == 1 && detail::sign_kernel_allowed(pr)) return sign_ranks<Isa>(pr);
    const TotalDivisor divisor = total_divisor<Isa>(pr);
    switch (pr.p) {
        case 1: return rank_all_rows<Isa, 1>(pr, divisor);
        case 2: return rank_all_rows<Isa, 2>(pr, divisor);
        case 3: return rank_all_rows<Isa, 3>(pr, divisor);
        case 4: return rank_all_rows<Isa, 4>(pr, divisor);
        case 5: return rank_all_rows<Isa, 5>(pr, divisor);
        case 6: return rank_all_rows<Isa, 6>(pr, divisor);
        case 7: return rank_all_rows<Isa, 7>(pr, divisor);
        case 8: return rank_all_rows<Isa, 8>(pr, divisor);
        case 16: return rank_common_count<Isa, 16>(pr, divisor);
        case 32: return rank_common_count<Isa, 32>(pr, divisor);
        default: return rank_all_rows<Isa, 0>(pr, divisor);
    }
}

}  // namespace
}  // namespace quenoril
