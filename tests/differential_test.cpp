// Every path against the reference loop, bit for bit, over shapes that hit every tail of the
// vector blocks, and the floating-point flags each path raises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "paths/problem.hpp"
#include "support/bits.hpp"
#include "support/fp_environment.hpp"
#include "support/paths.hpp"
#include "support/platform.hpp"
#include "support/random_samples.hpp"
#include "support/reference.hpp"
#include "support/sample_generators.hpp"

namespace quenoril::test {
namespace {

// Coordinates: every register-resident size, the first sizes past it, and a few larger ones,
// among them 16 and 32, which the FMA path unrolls at compile time.
const std::int32_t coordinate_counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9,
                                           10, 11, 12, 16, 17, 31, 32, 33};

// Every remainder of every block and lane count, with and without a whole block of the widest
// shape before it: n up to two of the widest blocks and one point, and at least 40.
constexpr std::int32_t max_points =
    std::max(40, 2 * static_cast<std::int32_t>(detail::max_block_points) + 1);

std::vector<std::int32_t> counts_up_to(std::int32_t last, std::int32_t step_every = 0) {
    std::vector<std::int32_t> counts;
    for (std::int32_t n = 1; n <= last; n += step_every == 0 ? 1 : 1 + n % step_every) {
        counts.push_back(n);
    }
    return counts;
}

void expect_same_as_reference(const RankFn& ranks, const Sample& s) {
    std::vector<double> expected(s.x.size()), actual(s.x.size());
    reference_ranks(s.x.data(), s.w.data(), s.n, s.p, expected.data());
    ranks(s.x.data(), s.w.data(), s.n, s.p, actual.data());
    ASSERT_TRUE(same_matrix(expected, actual, s.n, s.p));
}

TEST_P(EveryPath, EveryTailLength) {
    const RankFn ranks = on_path(path());
    const std::vector<std::int32_t> coordinates(std::begin(coordinate_counts),
                                                std::end(coordinate_counts));
    for_each_sample(every_shape(counts_up_to(max_points), coordinates), 0x5eed,
                    [&](const SampleGenerator&, const Sample& s) {
                        expect_same_as_reference(ranks, s);
                    });
}

// Each array ends where an inaccessible page begins: no load of a tail may read past x or w,
// nor a store write past r, at any remainder of any block, in a whole call or in a span of
// rows that ends at the last row.
TEST_P(EveryPath, NoAccessPastTheArrays) {
    const RankFn ranks = on_path(path());
    const RowRankFn rows = rows_on_path(path());
    SplitMix64 rng(0x9a4d);
    for (const std::int32_t p : {1, 2, 3, 8, 9, 17}) {
        for (std::int32_t n = 1; n <= max_points; ++n) {
            const Sample s = random_sample(rng, n, p, n % 2 ? Mix::wide : Mix::ordinary);
            std::vector<double> expected(s.x.size());
            reference_ranks(s.x.data(), s.w.data(), n, p, expected.data());
            const std::int32_t begin = n / 2;
            const std::size_t span = static_cast<std::size_t>(n - begin) * p;
            GuardedDoubles x(s.x.size()), w(s.w.size()), r(s.x.size()), r_span(span);
            ASSERT_TRUE(x.data() && w.data() && r.data() && r_span.data()) << "no guarded pages";
            std::copy(s.x.begin(), s.x.end(), x.data());
            std::copy(s.w.begin(), s.w.end(), w.data());
            ranks(x.data(), w.data(), n, p, r.data());
            rows(x.data(), w.data(), n, p, begin, n, r_span.data());
            for (std::int32_t k = 0; k < p; ++k) {
                for (std::int32_t i = 0; i < n; ++i) {
                    const double want = expected[static_cast<std::size_t>(k) * n + i];
                    ASSERT_TRUE(same_bits(want, r.data()[static_cast<std::size_t>(k) * n + i]))
                        << "n = " << n << ", p = " << p << ", row " << i << ", coordinate " << k;
                    if (i < begin) continue;
                    const double got = r_span.data()[static_cast<std::size_t>(k) * (n - begin) + i - begin];
                    ASSERT_TRUE(same_bits(want, got))
                        << "rows " << begin << ".." << n << " of n = " << n << ", p = " << p
                        << ", row " << i << ", coordinate " << k;
                }
            }
        }
    }
}

// Shapes of the environment sweeps: n from 1 to 40 with gaps, and a few coordinate counts. They
// are there to show that each path follows the caller's environment, in whole blocks and in
// the staged rows; every remainder of the widest block is the tail sweep's.
std::vector<Shape> environment_shapes() {
    return every_shape(counts_up_to(40, 3), {1, 2, 3, 5, 8, 9, 17});
}

// The same bits as the plain loop in every rounding mode and with subnormals flushed: the
// paths must notice the caller's mode, and lanes they compute beyond the plain loop's work
// must not be changed by it. The samples are drawn in the default environment, so that every
// environment gets the same ones, subnormal values included.
TEST_P(EveryPath, EveryFloatingPointEnvironment) {
    const RankFn ranks = on_path(path());
    const std::vector<LabelledSample> samples = draw_samples(environment_shapes(), 0xe7e7);
    for (const FpEnvironment& env : fp_environments()) {
        SCOPED_TRACE(env.name);
        ScopedFpEnvironment scoped(env);
        for (const LabelledSample& s : samples) {
            SCOPED_TRACE(s.label);
            expect_same_as_reference(ranks, s.sample);
            if (HasFatalFailure()) return;
        }
    }
}

// Each environment does to arithmetic what it says, seen through arithmetic rather than by
// reading the control registers back (which an emulator or a C library could keep without
// acting on them).
TEST(FpEnvironments, TakeEffect) {
    for (const FpEnvironment& env : fp_environments()) {
        SCOPED_TRACE(env.name);
        ScopedFpEnvironment scoped(env);
        volatile double one = 1.0, tiny = 0x1p-60;
        EXPECT_EQ(one + tiny > 1.0, env.rounding == FE_UPWARD);
        EXPECT_EQ(-one - tiny < -1.0, env.rounding == FE_DOWNWARD);
        EXPECT_EQ(one - tiny < 1.0, env.rounding == FE_DOWNWARD || env.rounding == FE_TOWARDZERO);
        // Compared by their bits: with denormals-are-zero a comparison reads a subnormal as 0.
        volatile double small = 0x1p-1000, subnormal = 0x1p-1070;
        EXPECT_EQ(bits_of(small * tiny) == 0, env.flush_results);         // 2^-1060 or +0
        EXPECT_EQ(bits_of(subnormal * 0x1p60) == 0, env.flush_operands);  // 2^-1010 or +0
    }
}

// Every environment changes the reference bits of some of the samples the sweep above draws.
// So the sweep tells the environments apart: had the paths been compared with the default
// environment's results, or had an environment not been taken up (by the CPU, an emulator
// or the C library), it would fail.
TEST(FpEnvironments, ChangeSomeOfTheSweepsResults) {
    const std::vector<LabelledSample> samples = draw_samples(environment_shapes(), 0xe7e7);
    const std::vector<FpEnvironment> environments = fp_environments();
    auto ranks_in = [](const FpEnvironment& env, const Sample& s) {
        ScopedFpEnvironment scoped(env);
        std::vector<double> r(s.x.size());
        reference_ranks(s.x.data(), s.w.data(), s.n, s.p, r.data());
        return r;
    };
    for (std::size_t e = 1; e < environments.size(); ++e) {
        const LabelledSample* changed = nullptr;
        for (const LabelledSample& s : samples) {
            const Sample& m = s.sample;
            if (!same_matrix(ranks_in(environments[0], m), ranks_in(environments[e], m), m.n, m.p)) {
                changed = &s;
                break;
            }
        }
        EXPECT_NE(changed, nullptr) << environments[e].name << ": the same bits as "
                                    << environments[0].name << " on all " << samples.size()
                                    << " samples";
        if (changed != nullptr) {
            std::printf("%s: first changes %s\n", environments[e].name, changed->label.c_str());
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
    std::vector<LabelledSample> samples = draw_samples(
        every_shape({1, 2, 3, 5, 8, 13, 16, 17, 24}, {1, 2, 3, 4, 8, 9, 16, 17, 32}), 0xf1a9);
    // More samples at the edges of the sign kernel's window, at its one coordinate.
    const SampleGenerator& sign_edges = sample_generator("sign kernel window edges");
    SplitMix64 rng(0xf1a9);
    for (int i = 0; i < 300; ++i) {
        const auto n = static_cast<std::int32_t>(1 + rng.below(24));
        samples.push_back({std::string(sign_edges.name) + ", n=" + std::to_string(n) +
                               " p=1, sample " + std::to_string(i),
                           sign_edges.draw(rng, n, 1)});
    }
    for (const FpEnvironment& env : fp_environments()) {
        SCOPED_TRACE(env.name);
        ScopedFpEnvironment scoped(env);
        int seen = 0;
        bool quiet_sample = false;
        for (const LabelledSample& s : samples) {
            const int expected = flags_raised(reference, s.sample);
            seen |= expected;
            quiet_sample |= expected == 0;
            ASSERT_EQ(expected, flags_raised(ranks, s.sample)) << s.label;
        }
        // The sweep must have met every flag, and samples that raise none.
        EXPECT_EQ(seen, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        EXPECT_TRUE(quiet_sample);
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
        ranks_on_path(path(), s.x.data(), s.w.data(), s.n, s.p, r.data());
        fedisableexcept(FE_ALL_EXCEPT);
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Differential, EveryPath, ::testing::ValuesIn(all_paths()), path_name);

}  // namespace
}  // namespace quenoril::test
