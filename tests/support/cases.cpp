#include "cases.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "bits.hpp"
#include "random_samples.hpp"
#include "reference.hpp"
#include "sample_generators.hpp"

namespace quenoril::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::vector<double> run(const RankFn& ranks, const RankCase& c) {
    // Sized exactly, so that a sanitizer sees any access past the arrays.
    std::vector<double> r(c.x.size(), -1234.5);
    ranks(c.x.data(), c.w.data(), c.n, c.p, r.data());
    return r;
}

}  // namespace

const std::vector<RankCase>& rank_cases() {
    // Points are listed row by row in the comments; x is stored column by column.
    static const std::vector<RankCase> cases = {
        // (0,0) and (3,4), weights 1 and 3, S = 4. Exact: (-0.45, -0.6) and (0.15, 0.2).
        // Dividing by the length before weighting leaves the first row one ulp off the
        // nearest doubles (towards zero, then away from zero); weighting first would not.
        {"two points, weight applied after the division", 2, 2, {0, 3, 0, 4}, {1, 3},
         {std::nextafter(-0.45, 0.0), 0.15, std::nextafter(-0.6, -1.0), 0.2}},
        // A lone point's own term is 0/S: +0 for any non-zero weight (-0 added to +0 is +0).
        {"one point, positive weight", 1, 3, {1, 2, 3}, {2.5}, {+0.0, +0.0, +0.0}},
        {"one point, negative weight", 1, 3, {1, 2, 3}, {-2}, {+0.0, +0.0, +0.0}},
        {"one point, zero weight", 1, 2, {1, 2}, {0}, {nan, nan}},
        {"weights that cancel", 2, 2, {0, 3, 0, 4}, {1, -1}, {nan, nan, nan, nan}},
        {"NaN in x", 3, 2, {0, 3, 1, 0, 4, nan}, {1, 1, 1}, {nan, nan, nan, nan, nan, nan}},
        {"NaN in w", 3, 2, {0, 3, 1, 0, 4, 1}, {1, nan, 1}, {nan, nan, nan, nan, nan, nan}},
        // (0,0), (3,4), (inf,0), weights 1, 1, 2: the infinite point's row is NaN, the other
        // rows are NaN in its coordinate only and receive +0 from it in the other.
        {"infinite coordinate", 3, 2, {0, 3, inf, 0, 4, 0}, {1, 1, 2},
         {nan, nan, nan, -0.2, 0.2, nan}},
        // (0,0), (3,4), (1e200,0), weights 1, 1, 2: the far point's squared distance
        // overflows, its length is infinite and its terms are signed zeros.
        {"squares that overflow", 3, 2, {0, 3, 1e200, 0, 4, 0}, {1, 1, 2},
         {-0.15, 0.15, +0.0, -0.2, 0.2, +0.0}},
        // (1e-170,0) and (0,0): the squares round to zero, so the raw difference over S is
        // added instead of a unit vector.
        {"squares that underflow", 2, 2, {1e-170, 0, 0, 0}, {1, 1},
         {5e-171, -5e-171, +0.0, +0.0}},
        // (0,0) twice and (3,4), weights 1, 1, 2: the twins add nothing to each other.
        {"duplicated points", 3, 2, {0, 0, 3, 0, 0, 4}, {1, 1, 2},
         {-0.3, -0.3, 0.3, -0.4, -0.4, 0.4}},
        // (0,0,0,0) and (1.049, 37.156, 48.638, 67.086): the squares after the first are
        // inexact, and fusing any of them into the running sum of squares, alone or with
        // others, changes the squared length and the last bits of the result.
        {"a fused multiply-add would change bits", 2, 4,
         {0, 1.049, 0, 37.156, 0, 48.638, 0, 67.086}, {1, 1},
         {-0x1.7a7d8d363ebf2p-8, 0x1.7a7d8d363ebf2p-8, -0x1.a2f243238c2a3p-3,
          0x1.a2f243238c2a3p-3, -0x1.1234720a6720dp-2, 0x1.1234720a6720dp-2,
          -0x1.7a3563b4179b9p-2, 0x1.7a3563b4179b9p-2}},
    };
    return cases;
}

void expect_rank_cases(const RankFn& ranks) {
    for (const RankCase& c : rank_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(same_matrix(c.expected, run(ranks, c), c.n, c.p));
    }
}

void expect_in_place_is_sequential(const RankFn& ranks) {
    // Enough points to fill several blocks of the widest vector path, in general position,
    // so that a rank stored over a point moves the directions in which later points see it.
    SplitMix64 rng(4242);
    const Sample s = random_sample(rng, 37, 3, Mix::ordinary);
    const std::int32_t n = s.n, p = s.p;

    // Sequential semantics, built from out-of-place calls: point j sees rows 0..j-1 already
    // replaced by their ranks.
    std::vector<double> expected = s.x;
    std::vector<double> scratch(s.x.size());
    for (std::int32_t j = 0; j < n; ++j) {
        reference_ranks(expected.data(), s.w.data(), n, p, scratch.data());
        for (std::int32_t c = 0; c < p; ++c) expected[j + c * n] = scratch[j + c * n];
    }
    std::vector<double> out_of_place(s.x.size());
    reference_ranks(s.x.data(), s.w.data(), n, p, out_of_place.data());
    ASSERT_FALSE(same_matrix(expected, out_of_place, n, p)) << "the fixture shows nothing";

    std::vector<double> storage = s.x;
    ranks(storage.data(), s.w.data(), n, p, storage.data());
    EXPECT_TRUE(same_matrix(expected, storage, n, p));
}

void expect_invalid_counts_do_nothing(const RankFn& ranks) {
    const std::vector<double> w = {1, 2, 3};
    const std::int32_t bad[] = {0, -1, std::numeric_limits<std::int32_t>::min()};
    for (std::int32_t count : bad) {
        SCOPED_TRACE("count " + std::to_string(count));
        std::vector<double> r(9, 42.0);
        // n <= 0: nothing may be read, so null arrays must survive.
        ranks(nullptr, nullptr, count, 3, r.data());
        ranks(nullptr, nullptr, count, count, r.data());
        // n >= 1, p <= 0: only w may be read.
        ranks(nullptr, w.data(), 3, count, r.data());
        for (double v : r) EXPECT_TRUE(same_bits(42.0, v));
    }
}

void expect_weight_total_flags_without_coordinates(const RankFn& ranks) {
    constexpr double max = std::numeric_limits<double>::max();
    constexpr int watched = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;
    const struct {
        std::vector<double> w;
        int flags;
    } totals[] = {
        {{max, max}, FE_OVERFLOW | FE_INEXACT},
        {{inf, -inf}, FE_INVALID},
        {{1.0, 0x1p-60, 2.0}, FE_INEXACT},
        {{1.0, 2.0}, 0},
    };
    const auto flags_of = [](const auto& call) {
        std::feclearexcept(FE_ALL_EXCEPT);
        call();
        return std::fetestexcept(watched);
    };
    for (const auto& total : totals) {
        const auto n = static_cast<std::int32_t>(total.w.size());
        for (std::int32_t p : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
            SCOPED_TRACE("w[0] = " + describe(total.w[0]) + ", n = " + std::to_string(n) +
                         ", p = " + std::to_string(p));
            std::vector<double> r(4, 42.0);
            const int expected =
                flags_of([&] { reference_ranks(nullptr, total.w.data(), n, p, r.data()); });
            EXPECT_EQ(expected, total.flags) << "the reference loop";
            EXPECT_EQ(flags_of([&] { ranks(nullptr, total.w.data(), n, p, r.data()); }), expected);
            for (double v : r) EXPECT_TRUE(same_bits(42.0, v));
        }
    }
}

void expect_matches_reference(const RankFn& ranks, std::uint64_t seed) {
    // Small calls and larger ones, few coordinates and many: the dispatch's choices.
    const std::vector<Shape> shapes =
        every_shape({1, 2, 3, 5, 8, 13, 17, 33, 40}, {1, 2, 3, 4, 8, 9, 16, 24});
    for_each_sample(shapes, seed, [&](const SampleGenerator&, const Sample& s) {
        std::vector<double> expected(s.x.size()), actual(s.x.size());
        reference_ranks(s.x.data(), s.w.data(), s.n, s.p, expected.data());
        ranks(s.x.data(), s.w.data(), s.n, s.p, actual.data());
        ASSERT_TRUE(same_matrix(expected, actual, s.n, s.p)) << "seed " << seed;
    });
}

}  // namespace quenoril::test
