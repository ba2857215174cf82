// The loops of the paths with exact FMA quotients (avx2_fma, avx512): the divisions by the
// length and by the weight total run on the multiply-add units instead of the divider, with the
// same bits (simd/avx2_fma.hpp says why and inside which window). Each lane still takes the
// plain loop's differences, squares, sums and square roots in its order, and the same
// accumulation; what differs is how each quotient is formed (one reciprocal and two
// multiply-adds) and, in the pipelines, that a zero length is divided as len + 2^-400
// (divisor_length says why that adds the same zero term). Which loop a call takes is chosen
// once per call, by paths/fma_window.cpp.
//
// What an instruction set with exact_fma_quotients provides besides generic_ranks.hpp's list:
//   quotient(a, b, y)         RN(a / b) from y = RN(1 / b), b > 0 inside the window
//   tiny_nonzero(d, d * d)    lanes with a non-zero difference below 2^-300
//   outside(v, low, high)     lanes outside [low, high], NaN included, raising nothing
//   no_lanes, either, any     the empty mask, the union of two, whether one is set
//   two_coordinate_block_vectors, three_coordinate_block_vectors
//                             vectors per block of the two- and three-coordinate pipelines
//   wide_pipeline_coordinates the fewest coordinates that take the wide pipeline (rank_wide)
#pragma once

#include <cstddef>

#include "paths/fma_window.hpp"
#include "paths/generic_ranks.hpp"
#include "paths/problem.hpp"

namespace quenoril {
namespace {

using detail::fma_window_high;
using detail::fma_window_low;
using detail::TotalDivisor;

inline bool weight_in_window(double w) {
    const double magnitude = __builtin_fabs(w);
    return w == 0.0 || (__builtin_isgreaterequal(magnitude, fma_window_low) &&
                        __builtin_islessequal(magnitude, fma_window_high));
}

// The checked loops' terms: with FMA quotients where the weight of point k and every length of
// the block (and, Guarded, every difference) is inside the window, else with the hardware
// divisions. Lanes whose length is zero divide by 1 (y = 1 gives q = d exactly) and are scaled
// by the sign of S only, so that they add d / S.
template <class Isa, std::size_t B, bool Guarded>
struct FmaTerms {
    using V = typename Isa::vec;
    using M = typename Isa::mask;
    static constexpr bool guards_differences = Guarded;

    double total;
    TotalDivisor divisor;

    inline __attribute__((always_inline)) void add(double w, std::size_t cols, const M* apart,
                                                   const V* len, const V* d, V* acc, M tiny) const {
        if (weight_in_window(w)) {
            M outside = Guarded ? tiny : Isa::no_lanes();
            for (std::size_t b = 0; b < B; ++b) {
                outside =
                    Isa::either(outside, Isa::outside(len[b], fma_window_low, fma_window_high));
            }
            if (!Isa::any(outside)) return add_fma(w, cols, apart, len, d, acc);
        }
        HardwareTerms<Isa, B>{total}.add(w, cols, apart, len, d, acc, tiny);
    }

    inline __attribute__((always_inline)) void add_fma(double w, std::size_t cols, const M* apart,
                                                       const V* len, const V* d, V* acc) const {
        const V one = Isa::broadcast(1.0);
        const V weight = Isa::broadcast(w * divisor.sign);
        const V sign = Isa::broadcast(divisor.sign);
        const V magnitude = Isa::broadcast(divisor.magnitude);
        const V reciprocal = Isa::broadcast(divisor.reciprocal);
        V inverse[B], scale[B];
        for (std::size_t b = 0; b < B; ++b) {
            inverse[b] = Isa::div(one, len[b]);
            scale[b] = Isa::select(apart[b], weight, sign);
        }
        for (std::size_t c = 0; c < cols; ++c) {
            for (std::size_t b = 0; b < B; ++b) {
                const V unit = Isa::quotient(d[c * B + b], len[b], inverse[b]);
                const V term = Isa::quotient(Isa::mul(unit, scale[b]), magnitude, reciprocal);
                acc[c * B + b] = Isa::add(acc[c * B + b], term);
            }
        }
    }
};

// Vectors per block of the checked loops: their longer chains need more vectors in flight than
// the hardware divisions' (P == 0: any count, arrays in the workspace).
template <std::size_t P>
inline constexpr std::size_t checked_block_vectors = P == 0 ? 4 : P <= 2 ? 3 : 2;

template <class Isa, std::size_t P, bool Guarded>
struct CheckedKernel {
    static constexpr std::size_t block_vectors = checked_block_vectors<P>;
    const detail::RankProblem& pr;
    TotalDivisor divisor;

    template <std::size_t B>
    void rank(Rows rows) const {
        const FmaTerms<Isa, B, Guarded> terms{pr.total, divisor};
        Block<Isa, B>::template rank_with_arrays<P>(pr, terms, rows);
    }
};

// Every pair inside the window: the pipelines.
template <class Isa, std::size_t B>
struct Pipeline {
    using V = typename Isa::vec;
    static constexpr std::size_t L = Isa::lanes;

    // The squared lengths from the block's rows to point k: +0 + d0*d0 is d0*d0 inside the
    // window (a square is never -0, and NaN is outside the window), so the sum starts at the
    // first square.
    static inline __attribute__((always_inline)) void squared_lengths(
        const detail::RankProblem& pr, Rows rows, std::size_t cols, std::size_t k, V* q) {
        const std::size_t n = pr.n;
        const V xk0 = Isa::broadcast(pr.x[k]);
        for (std::size_t b = 0; b < B; ++b) {
            const V diff = Isa::sub(Isa::load(rows.y + b * L), xk0);
            q[b] = Isa::mul(diff, diff);
        }
        for (std::size_t c = 1; c < cols; ++c) {
            const V xkc = Isa::broadcast(pr.x[k + c * n]);
            for (std::size_t b = 0; b < B; ++b) {
                const V diff = Isa::sub(Isa::load(rows.y + c * rows.ldy + b * L), xkc);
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
    // unit scale, and the adds raise only inexact, which the FMA paths do not keep anyway.
    static inline __attribute__((always_inline)) V divisor_length(V length) {
        return Isa::add(length, Isa::broadcast(0x1p-400));
    }

    static inline __attribute__((always_inline)) void store(Rows rows, std::size_t cols,
                                                            const V* acc) {
        for (std::size_t c = 0; c < cols; ++c) {
            for (std::size_t b = 0; b < B; ++b) {
                Isa::store(rows.r + c * rows.ldr + b * L, acc[c * B + b]);
            }
        }
    }

    // 0 < P < Isa::wide_pipeline_coordinates: a software pipeline across k. While the terms of point k are formed on the
    // multiply-add units, the divider takes the reciprocals of point k + 1's lengths and the
    // square roots of point k + 2's, so that its long latencies overlap the work instead of
    // stalling it. Past the last point the stages repeat the last one (the same operations
    // again, raising nothing new).
    template <std::size_t P>
    static inline __attribute__((always_inline)) void rank_narrow(const detail::RankProblem& pr,
                                                                  const TotalDivisor& divisor,
                                                                  Rows rows) {
        static_assert(P > 0 && P < 8);
        const std::size_t n = pr.n;
        const V one = Isa::broadcast(1.0);
        const V magnitude = Isa::broadcast(divisor.magnitude);
        const V reciprocal = Isa::broadcast(divisor.reciprocal);

        V acc[P * B];
        for (std::size_t i = 0; i < P * B; ++i) acc[i] = Isa::zero();

        auto length = [&](std::size_t k, V* out) {
            V q[B];
            squared_lengths(pr, rows, P, k, q);
            for (std::size_t b = 0; b < B; ++b) out[b] = Isa::sqrt(q[b]);
        };
        // Stage k + 1 -> k: the divisor and its reciprocal.
        auto prepare = [&](const V* raw, V* len, V* inverse) {
            for (std::size_t b = 0; b < B; ++b) {
                len[b] = divisor_length(raw[b]);
                inverse[b] = Isa::div(one, len[b]);
            }
        };

        V raw_next[B];         // square roots of point k + 1
        V len[B], inverse[B];  // point k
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
                    const V diff = Isa::sub(Isa::load(rows.y + c * rows.ldy + b * L), xkc);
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
        store(rows, P, acc);
    }

    // The same pipeline from Isa::wide_pipeline_coordinates on (6 on avx2_fma and avx512), where
    // a point's terms are long enough to hide a whole stage: the pass over the coordinates that forms the terms of point k (each row of
    // the block loaded once for both) also sums the squares of point k + 2, whose square roots
    // and reciprocals the divider then takes during point k + 1; so neither the divider's
    // latencies nor the chain of additions in a length stall the terms. From 8 coordinates on
    // this measured faster than the lengths in a pass of their own, at 6 and 7 faster than the
    // loop above (9 to 11% on Zen 3, 4 to 7% on Zen 5), at 5 no faster, and below slower (docs/speed.md,
    // "Blocks and tails" and "Every p against the mixed bound"). Past the last point the stages repeat the
    // last one, as above.
    // acc holds cols * B vectors (registers or the workspace).
    struct Stage {
        V len[B];      // the lengths as divisors (divisor_length)
        V inverse[B];  // RN(1 / len)
        V weight;      // w * sign(S)
    };

    static inline __attribute__((always_inline)) void rank_wide(const detail::RankProblem& pr,
                                                                const TotalDivisor& divisor,
                                                                std::size_t cols, Rows rows,
                                                                V* acc) {
        const std::size_t n = pr.n;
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
        // The term of point k at coordinate c in two halves, the second taken one coordinate
        // later (two short chains per pass instead of one long one measured faster); and the
        // square of point `ahead` summed.
        auto scaled_unit = [&](const Stage& stage, std::size_t c, V xkc, V xac, V* q, V* t) {
            for (std::size_t b = 0; b < B; ++b) {
                const V row = Isa::load(rows.y + c * rows.ldy + b * L);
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
            squared_lengths(pr, rows, cols, 0, q);
            finish(0, q, even);
            const std::size_t second = n > 1 ? 1 : 0;
            squared_lengths(pr, rows, cols, second, q);
            finish(second, q, odd);
        }
        // Point k's terms from its stage, which then takes point k + 2's divisors: one stage
        // for the even points and one for the odd, so that no stage is copied (a copy measured
        // slower at 8 coordinates, where the stage does not stay in registers).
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
        store(rows, cols, acc);
    }
};

// Vectors per block of the pipelines, whose stages hide the divider's latency themselves:
// in the narrow pipeline few vectors, whose stages stay in registers, measured fastest (p = 2:
// the path's own count, four on AVX2 against three, three on AVX-512 against two and four;
// p = 3: the path's own count, three on AVX2 against one, two and four, two on AVX-512 against
// three; p = 4 and 5: two, against three), in the wide one three (against one, two and four;
// on AVX-512 against two and four); docs/speed.md, "Blocks and tails".
template <class Isa, std::size_t P>
inline constexpr bool wide_pipeline = P == 0 || P >= Isa::wide_pipeline_coordinates;

template <class Isa, std::size_t P>
inline constexpr std::size_t pipelined_block_vectors =
    P == 2   ? Isa::two_coordinate_block_vectors
    : P == 3 ? Isa::three_coordinate_block_vectors
    : wide_pipeline<Isa, P> ? 3
                            : checked_block_vectors<P>;

template <class Isa, std::size_t P>
struct PipelinedKernel {
    static constexpr std::size_t block_vectors = pipelined_block_vectors<Isa, P>;
    using V = typename Isa::vec;
    const detail::RankProblem& pr;
    TotalDivisor divisor;

    template <std::size_t B>
    void rank(Rows rows) const {
        if constexpr (!wide_pipeline<Isa, P>) {
            Pipeline<Isa, B>::template rank_narrow<P>(pr, divisor, rows);
        } else if constexpr (P > 0) {
            V acc[P * B];
            Pipeline<Isa, B>::rank_wide(pr, divisor, P, rows, acc);
        } else {
            V* const acc = reinterpret_cast<V*>(pr.workspace);
            Pipeline<Isa, B>::rank_wide(pr, divisor, pr.p, rows, acc);
        }
    }
};

// The pipelines have compile-time loops for the common larger counts, 16 and 32 (fully
// unrolled, measured faster than the loop for any count); the other loops take the loop for
// any count there, with their arrays in the workspace. Plain: the path's loops without FMA
// quotients (PlainLoops, or another unit's that are the same instructions).
template <class Isa, class Plain>
struct FmaRanks {
    static constexpr bool unrolls_16_and_32 = true;

    template <std::size_t P>
    static void with_count(const detail::RankProblem& pr, const detail::FmaChoice& choice) {
        // The count of the loops with compile-time kernels up to 8 coordinates only.
        constexpr std::size_t RegisterP = P > detail::max_register_coordinates ? 0 : P;
        const TotalDivisor& divisor = choice.divisor;
        switch (choice.loop) {
            case detail::FmaLoop::pipelined:
                return rank_rows<Isa, P>(pr, PipelinedKernel<Isa, P>{pr, divisor});
            case detail::FmaLoop::checked:
                return rank_rows<Isa, RegisterP>(pr,
                                                 CheckedKernel<Isa, RegisterP, false>{pr, divisor});
            case detail::FmaLoop::guarded:
                return rank_rows<Isa, RegisterP>(pr,
                                                 CheckedKernel<Isa, RegisterP, true>{pr, divisor});
            case detail::FmaLoop::sign:  // taken before the count (fma_generic_ranks)
            case detail::FmaLoop::hardware:
                return Plain::hardware(pr);
        }
    }
};

// The paths with FMA quotients; Plain as for FmaRanks.
template <class Isa, class Plain = PlainLoops<Isa>>
void fma_generic_ranks(const detail::RankProblem& pr) {
    static_assert(Isa::exact_fma_quotients);
    const detail::FmaChoice choice = detail::choose_fma_loop(pr);
    if (choice.loop == detail::FmaLoop::sign) return Plain::sign(pr);
    with_coordinate_count<FmaRanks<Isa, Plain>>(pr, choice);
}

}  // namespace
}  // namespace quenoril
