// Every path ranking other points than the sample's own (the query rows of the kernel) against
// the reference loop's query form, bit for bit: every tail of the query rows, query points
// inside, outside and on the sample, special values, every floating-point environment, the
// flags, and no access past the arrays; and the sample's own points as queries giving the
// in-sample call's bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <string>
#include <vector>

#include "paths/problem.hpp"
#include "support/bits.hpp"
#include "support/fp_environment.hpp"
#include "support/paths.hpp"
#include "support/platform.hpp"
#include "support/query_points.hpp"
#include "support/reference.hpp"

namespace quenoril::test {
namespace {

QueryRankFn queries_on_path(const detail::RankPath& path) {
    return [&path](const double* x, const double* w, std::int32_t n, std::int32_t p,
                   const double* y, std::int32_t m, double* r) {
        query_ranks_on_path(path, x, w, n, p, y, m, r);
    };
}

// Every remainder of every block and lane count in the query rows, with and without a whole
// block of the widest shape before it.
std::vector<std::int32_t> every_query_count() {
    std::vector<std::int32_t> counts;
    const auto last = std::max(40, 2 * static_cast<std::int32_t>(detail::max_block_points) + 1);
    for (std::int32_t m = 1; m <= last; ++m) counts.push_back(m);
    return counts;
}

TEST_P(EveryPath, QueriesEveryTailLength) {
    // Every query tail against a few sample sizes (a single point, ones the pipelines' stages
    // run past, a larger one), at the coordinate counts that take each kernel.
    expect_queries_match_reference(queries_on_path(path()), {1, 2, 5, 19}, every_query_count(),
                                   {1, 2, 3, 4, 7, 8, 9, 16, 17, 32, 33}, 0x9e7a);
}

TEST_P(EveryPath, QueriesEverySampleSize) {
    std::vector<std::int32_t> sample_points;
    for (std::int32_t n = 1; n <= 24; ++n) sample_points.push_back(n);
    expect_queries_match_reference(queries_on_path(path()), sample_points, {1, 3, 8, 13},
                                   {1, 2, 3, 8, 9}, 0x5a3e);
}

TEST_P(EveryPath, OwnPointsAsQueriesGiveTheInSampleCall) {
    expect_own_points_match_in_sample_call(queries_on_path(path()), on_path(path()));
}

TEST_P(EveryPath, InvalidQueryCountsDoNothing) {
    expect_invalid_query_counts_do_nothing(queries_on_path(path()));
}

// Subnormal differences that only the query points bring: the sample's last coordinate is
// zero, the query points' is subnormal, the other coordinates ordinary, so the quotients by
// ordinary lengths are subnormal (see "subnormal differences" in support/sample_generators.cpp).
TEST_P(EveryPath, SubnormalDifferencesFromTheQueryPointsAlone) {
    const QueryRankFn ranks = queries_on_path(path());
    const SampleGenerator& generator = sample_generator("subnormal differences");
    SplitMix64 rng(0x7e4d);
    for (const std::int32_t p : {2, 3, 9}) {
        for (const std::int32_t m : {1, 5, 8, 17}) {
            SCOPED_TRACE("m = " + std::to_string(m) + ", p = " + std::to_string(p));
            Sample s = generator.draw(rng, 16, p);
            std::fill(s.x.end() - s.n, s.x.end(), 0.0);
            const std::vector<double> y = generator.draw(rng, m, p).x;
            std::vector<double> expected(y.size()), actual(y.size());
            reference_ranks_at(s.x.data(), s.w.data(), s.n, p, y.data(), m, expected.data());
            ranks(s.x.data(), s.w.data(), s.n, p, y.data(), m, actual.data());
            ASSERT_TRUE(same_matrix(expected, actual, m, p));
        }
    }
}

// Every rounding mode and flushing, and the flags of the plain loop's query form: the samples
// are drawn once, in the default environment.
TEST_P(EveryPath, QueriesInEveryFloatingPointEnvironment) {
    const QueryRankFn ranks = queries_on_path(path());
    struct Drawn {
        std::string label;
        QueryCase q;
    };
    std::vector<Drawn> cases;
    for (const SampleGenerator& generator : sample_generators()) {
        SplitMix64 rng(0xe7e8 ^ std::hash<std::string>{}(generator.name));
        for (const std::int32_t p : {1, 2, 3, 8, 9}) {
            for (const std::int32_t m : {1, 4, 7, 17, 33}) {
                const std::int32_t n = 1 + static_cast<std::int32_t>(rng.below(20));
                cases.push_back({std::string(generator.name) + ", n=" + std::to_string(n) +
                                     " m=" + std::to_string(m) + " p=" + std::to_string(p),
                                 draw_query(generator, rng, n, m, p)});
            }
        }
    }
    const int watched = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
    for (const FpEnvironment& env : fp_environments()) {
        SCOPED_TRACE(env.name);
        ScopedFpEnvironment scoped(env);
        for (const Drawn& d : cases) {
            SCOPED_TRACE(d.label);
            const Sample& s = d.q.sample;
            std::vector<double> expected(d.q.y.size()), actual(d.q.y.size());
            std::feclearexcept(FE_ALL_EXCEPT);
            reference_ranks_at(s.x.data(), s.w.data(), s.n, s.p, d.q.y.data(), d.q.m,
                               expected.data());
            const int expected_flags = std::fetestexcept(watched);
            std::feclearexcept(FE_ALL_EXCEPT);
            ranks(s.x.data(), s.w.data(), s.n, s.p, d.q.y.data(), d.q.m, actual.data());
            const int flags = std::fetestexcept(watched);
            ASSERT_TRUE(same_matrix(expected, actual, d.q.m, s.p));
            ASSERT_EQ(expected_flags, flags);
        }
    }
}

// y and r each end where an inaccessible page begins: the staged query rows read nothing past
// y and write nothing past r.
TEST_P(EveryPath, NoAccessPastTheQueryArrays) {
    const QueryRankFn ranks = queries_on_path(path());
    const SampleGenerator& generator = sample_generator("short binary fractions");
    SplitMix64 rng(0x9a4e);
    for (const std::int32_t p : {1, 2, 3, 8, 9, 17}) {
        for (const std::int32_t m : every_query_count()) {
            const QueryCase q = draw_query(generator, rng, 5, m, p);
            const Sample& s = q.sample;
            std::vector<double> expected(q.y.size());
            reference_ranks_at(s.x.data(), s.w.data(), s.n, p, q.y.data(), m, expected.data());
            GuardedDoubles y(q.y.size()), r(q.y.size());
            ASSERT_TRUE(y.data() && r.data()) << "no guarded pages";
            std::copy(q.y.begin(), q.y.end(), y.data());
            ranks(s.x.data(), s.w.data(), s.n, p, y.data(), m, r.data());
            const std::vector<double> actual(r.data(), r.data() + q.y.size());
            ASSERT_TRUE(same_matrix(expected, actual, m, p)) << "m = " << m << ", p = " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Query, EveryPath, ::testing::ValuesIn(all_paths()), path_name);

}  // namespace
}  // namespace quenoril::test
