// Every path against the reference loop, bit for bit, over shapes that hit every tail of the
// vector blocks, and the floating-point flags each path raises.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/bits.hpp"
#include "support/fp_environment.hpp"
#include "support/paths.hpp"
#include "support/random_samples.hpp"
#include "support/reference.hpp"

namespace quenoril::test {
namespace {

// Coordinates: every register-resident size, the first sizes past it, and a few larger ones,
// among them 16 and 32, which the FMA path unrolls at compile time.
const std::int32_t coordinate_counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9,
                                           10, 11, 12, 16, 17, 31, 32, 33};

// Blocks are at most 16 points: n up to 40 covers every remainder of every block and lane
// count, with and without whole blocks before it.
constexpr std::int32_t max_points = 40;

// Values at both edges of the window inside which the FMA path takes its exact quotients
// (2^-200 .. 2^200 for lengths, weights and totals), and coordinates just above 2^-247, whose
// differences come down to 2^-300 without the per-difference guard being switched on.
Sample window_edge_sample(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    auto edge = [&rng] {
        const int exponent = (rng.below(2) ? 200 : -200) + static_cast<int>(rng.below(7)) - 3;
        const double v = std::ldexp(1.0 + rng.unit(), exponent);
        return rng.below(3) == 0 ? 0.0 : rng.below(2) ? v : -v;
    };
    auto close_to_tiny = [&rng] {
        return std::ldexp(1.0 + static_cast<double>(rng.below(4)) * 0x1p-52, -247);
    };
    Sample s = random_sample(rng, n, p, Mix::ordinary);
    const bool tiny_spacing = rng.below(2) == 0;
    for (double& v : s.x) {
        if (rng.below(3) == 0) v = tiny_spacing ? close_to_tiny() : edge();
    }
    for (double& w : s.w) {
        if (rng.below(2) == 0) w = edge();
    }
    return s;
}

// Ordinary points whose last coordinate is subnormal: their differences
// there are far below 2^-300 while the lengths are ordinary, so quotients land in the
// subnormal range where the short FMA sequence is not exact.
Sample tiny_difference_sample(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    Sample s = random_sample(rng, n, p, Mix::ordinary);
    const std::size_t last = static_cast<std::size_t>(n) * static_cast<std::size_t>(p - 1);
    for (std::int32_t j = 0; j < n; ++j) {
        const int exponent = -1074 + static_cast<int>(rng.below(52));
        s.x[last + j] = std::ldexp(1.0 + rng.unit(), exponent) * (rng.below(2) ? 1.0 : -1.0);
    }
    // Weights +1, -1, +1, ... summing to exactly 1, so that the division by the total does not
    // round the subnormal terms onto a coarser grid and hide an inexact first quotient.
    for (std::int32_t k = 0; k < n; ++k) s.w[k] = k % 2 ? -1.0 : 1.0;
    if (n % 2 == 0) s.w[n - 1] = 0.0;
    return s;
}

// Values at the edges of the window of the sign kernel (p = 1: every non-zero |x| in
// [2^-459, 2^511)), inside and outside: a few ulps above 2^-459, whose differences come down
// to 2^-511 (the smallest with a normal square); around 2^-500, whose differences square to
// zero, so that the plain loop adds the raw difference where a sign would be wrong; just below
// 2^511 and at 2^511, whose differences with the negated value square to infinity. With zeros
// of both signs, coincident points, and weights whose quotients by the total overflow or are
// subnormal; and samples whose points are all equal.
Sample sign_window_sample(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    static constexpr double edges[] = {0x1p-459, 0x1p-500, 0x1.fffffffffffffp510, 0x1p511};
    const double edge = edges[rng.below(4)];
    Sample s = random_sample(rng, n, p, Mix::ordinary);
    for (double& v : s.x) {
        switch (rng.below(4)) {
            case 0: v = rng.below(2) ? 0.0 : -0.0; break;
            case 1: break;
            default: {
                const double near = edge > 1.0 ? edge - static_cast<double>(rng.below(3)) * 0x1p458
                                               : edge + static_cast<double>(rng.below(4)) * edge * 0x1p-52;
                v = rng.below(2) ? near : -near;
            }
        }
    }
    switch (rng.below(3)) {
        case 0: {  // a tiny total: the first quotient overflows
            s.w[0] = 0x1p1000;
            if (n > 1) s.w[1] = -0x1p1000;
            if (n > 2) s.w[2] = 0x1p-100;
            break;
        }
        case 1:  // subnormal quotients
            for (double& w : s.w) w = rng.below(2) ? 0x1p-1060 : 0x1p40;
            break;
        default: break;
    }
    // All points equal: the plain loop divides no weight by the total, so a kernel that
    // formed the quotients anyway would raise overflow where it does not.
    if (rng.below(8) == 0) {
        for (double& v : s.x) v = s.x[0];
    }
    return s;
}

// Values at the edges of the window in which the FMA path runs its pipelined loop without
// per-pair guards (every non-zero |x| in [2^-147, 2^190), every weight 0 or in
// [2^-200, 2^200]): on both sides of each edge, so that some samples take the pipelined loop
// with their extreme lengths and quotients, and the others the guarded one.
Sample pipeline_window_sample(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    static constexpr double x_edges[] = {0x1p-147, 0x1p190};
    static constexpr double w_edges[] = {0x1p-200, 0x1p200};
    Sample s = random_sample(rng, n, p, Mix::ordinary);
    const double edge = x_edges[rng.below(2)];
    const bool outside = rng.below(2) == 0;
    for (double& v : s.x) {
        if (rng.below(3) != 0) continue;
        double near = edge;
        for (std::uint64_t step = rng.below(3); step > 0; --step) {
            near = edge > 1.0 ? std::nextafter(near, 0.0) : std::nextafter(near, 1.0);
        }
        if (outside && rng.below(2) == 0) near = edge > 1.0 ? edge : std::nextafter(edge, 0.0);
        v = rng.below(2) ? near : -near;
    }
    for (double& w : s.w) {
        if (rng.below(2) != 0) continue;
        const double wedge = w_edges[rng.below(2)];
        w = outside && rng.below(4) == 0 ? std::nextafter(wedge, wedge > 1.0 ? INFINITY : 0.0) : wedge;
        if (rng.below(2)) w = -w;
    }
    return s;
}

Sample sample_for(SplitMix64& rng, std::int32_t n, std::int32_t p, int variant) {
    if (variant == 4) return window_edge_sample(rng, n, p);
    if (variant == 5) return tiny_difference_sample(rng, n, p);
    if (variant == 6) return sign_window_sample(rng, n, p);
    if (variant == 7) return pipeline_window_sample(rng, n, p);
    const Mix mix = variant == 0 ? Mix::ordinary : variant == 1 ? Mix::wide : Mix::special;
    Sample s = random_sample(rng, n, p, mix);
    if (variant == 3) {  // weights that cancel exactly: every result is NaN
        for (std::int32_t k = 0; k < n; ++k) s.w[k] = (k % 2 ? -1.0 : 1.0) * (1 + k / 2);
        if (n % 2) s.w[n - 1] = 0.0;
    }
    return s;
}
constexpr int variants = 8;

void expect_same_as_reference(const RankFn& ranks, const Sample& s) {
    std::vector<double> expected(s.x.size()), actual(s.x.size());
    reference_ranks(s.x.data(), s.w.data(), s.n, s.p, expected.data());
    ranks(s.x.data(), s.w.data(), s.n, s.p, actual.data());
    ASSERT_TRUE(same_matrix(expected, actual, s.n, s.p));
}

TEST_P(EveryPath, EveryTailLength) {
    const RankFn ranks = on_path(path());
    SplitMix64 rng(0x5eed);
    for (std::int32_t p : coordinate_counts) {
        for (std::int32_t n = 1; n <= max_points; ++n) {
            for (int variant = 0; variant < variants; ++variant) {
                expect_same_as_reference(ranks, sample_for(rng, n, p, variant));
                ASSERT_FALSE(HasFatalFailure()) << "variant " << variant;
            }
        }
    }
}

// The same bits as the plain loop in every rounding mode and with subnormals flushed: the
// paths must notice the caller's mode, and lanes they compute beyond the plain loop's work
// must not be changed by it.
TEST_P(EveryPath, EveryFloatingPointEnvironment) {
    const RankFn ranks = on_path(path());
    for (const FpEnvironment& env : fp_environments()) {
        SCOPED_TRACE(env.name);
        SplitMix64 rng(0xe7e7);
        ScopedFpEnvironment scoped(env);
        for (std::int32_t p : {1, 2, 3, 5, 8, 9, 17}) {
            for (std::int32_t n = 1; n <= max_points; n += 1 + n % 3) {
                for (int variant = 0; variant < variants; ++variant) {
                    expect_same_as_reference(ranks, sample_for(rng, n, p, variant));
                    ASSERT_FALSE(HasFatalFailure()) << "variant " << variant;
                }
            }
        }
    }
}

int flags_raised(const RankFn& ranks, const Sample& s) {
    std::vector<double> r(s.x.size());
    std::feclearexcept(FE_ALL_EXCEPT);
    ranks(s.x.data(), s.w.data(), s.n, s.p, r.data());
    return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

// Lanes that a vector path computes beyond the plain loop's work (coincident points, whose
// division the plain loop skips) must raise nothing: the flags of a call are those of the
// plain loop on the same input.
TEST_P(EveryPath, RaisesTheFlagsOfThePlainLoop) {
    const RankFn reference = [](const double* x, const double* w, std::int32_t n, std::int32_t p,
                                double* r) { reference_ranks(x, w, n, p, r); };
    const RankFn ranks = on_path(path());
    for (const FpEnvironment& env : fp_environments()) {
        SCOPED_TRACE(env.name);
        SplitMix64 rng(0xf1a9);
        ScopedFpEnvironment scoped(env);
        int seen = 0;
        for (int i = 0; i < 500; ++i) {
            const auto n = static_cast<std::int32_t>(1 + rng.below(24));
            const std::int32_t p = coordinate_counts[rng.below(std::size(coordinate_counts))];
            const Sample s = sample_for(rng, n, p, i % variants);
            const int expected = flags_raised(reference, s);
            seen |= expected;
            ASSERT_EQ(expected, flags_raised(ranks, s)) << "sample " << i << " n=" << n << " p=" << p;
        }
        // One coordinate at the edges of the sign kernel's window.
        for (int i = 0; i < 300; ++i) {
            const auto n = static_cast<std::int32_t>(1 + rng.below(24));
            const Sample s = sign_window_sample(rng, n, 1);
            ASSERT_EQ(flags_raised(reference, s), flags_raised(ranks, s)) << "p = 1, sample " << i;
        }
        // The sweep must have met every flag, and samples that raise none.
        EXPECT_EQ(seen, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    }
}

#if defined(__GLIBC__)
// A host that unmasks the traps: coincident points raise nothing in the plain loop, so no path
// may trap on them.
TEST_P(EveryPath, NoTrapWhereThePlainLoopRaisesNothing) {
    SplitMix64 rng(99);
    std::vector<Sample> samples;
    for (std::int32_t p : {2, 9}) {
        // Coincident points among ordinary ones, with a non-zero total.
        samples.push_back(random_sample(rng, 37, p, Mix::ordinary));
        for (double& w : samples.back().w) w = 1.0;
        // All points coincident with infinite weights: every term is 0 / inf, and a weight
        // applied to a zero-length lane would be 0 * inf.
        Sample same = random_sample(rng, 21, p, Mix::ordinary);
        for (std::int32_t c = 0; c < p; ++c) {
            for (std::int32_t j = 0; j < same.n; ++j) same.x[j + c * same.n] = 1.5 * c;
        }
        for (double& w : same.w) w = std::numeric_limits<double>::infinity();
        samples.push_back(same);
    }
    for (const Sample& s : samples) {
        std::vector<double> r(s.x.size());
        std::feclearexcept(FE_ALL_EXCEPT);
        reference_ranks(s.x.data(), s.w.data(), s.n, s.p, r.data());
        ASSERT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        detail::ranks_on_path(path(), s.x.data(), s.w.data(), s.n, s.p, r.data());
        fedisableexcept(FE_ALL_EXCEPT);
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Differential, EveryPath, ::testing::ValuesIn(all_paths()), path_name);

}  // namespace
}  // namespace quenoril::test
