/*
 * Builds query cases and runs a query entry through three checks: against the reference loop,
 * against the in-sample call, and with counts that leave nothing to rank. Cases come from one
 * seeded stream per generator, which runs on from shape to shape, so a given case depends on every
 * shape drawn before it. Results are compared by bits, and the output arrays are filled beforehand
 * with marker values, so an entry left unwritten shows up as a mismatch.
 */
#include "support/query_points.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/bits.hpp"
#include "support/reference.hpp"

namespace quenoril::test {

QueryCase draw_query(const SampleGenerator& generator, SplitMix64& rng, std::int32_t n,
                     std::int32_t m, std::int32_t p) {
    const Sample all = generator.draw(rng, n + m, p);
    QueryCase q;
    q.sample.n = n;
    q.sample.p = p;
    // The weights drawn for the last m points are dropped, since query points carry none.
    q.sample.w.assign(all.w.begin(), all.w.begin() + n);
    q.m = m;
    q.sample.x.resize(static_cast<std::size_t>(n) * p);
    q.y.resize(static_cast<std::size_t>(m) * p);
    // Column-major index; the row count must be that of the matrix being indexed, which differs
    // between the draw (n + m), the sample (n) and the queries (m).
    const auto at = [](std::int32_t row, std::int32_t c, std::int32_t rows) {
        return static_cast<std::size_t>(c) * rows + row;
    };
    for (std::int32_t c = 0; c < p; ++c) {
        for (std::int32_t i = 0; i < n; ++i) q.sample.x[at(i, c, n)] = all.x[at(i, c, n + m)];
        // With n = 3 and m = 2, query 0 in column 1 comes from index 1 * 5 + 3 = 8 of the draw and
        // goes to index 1 * 2 + 0 = 2.
        for (std::int32_t j = 0; j < m; ++j) q.y[at(j, c, m)] = all.x[at(n + j, c, n + m)];
    }
    for (std::int32_t j = 0; j < m; ++j) {
        // Each special placement takes one value in five, and the remaining two leave the point as
        // drawn.
        switch (rng.below(5)) {
            case 0: {  // on a sample point
                const auto k = static_cast<std::int32_t>(rng.below(static_cast<std::uint64_t>(n)));
                for (std::int32_t c = 0; c < p; ++c) q.y[at(j, c, m)] = q.sample.x[at(k, c, n)];
                break;
            }
            case 1: {  // far outside: a power of two, exact unless it overflows or underflows
                // The negative factor also mirrors the point through the origin.
                const double scale = rng.below(2) ? 0x1p40 : -0x1p12;
                for (std::int32_t c = 0; c < p; ++c) q.y[at(j, c, m)] *= scale;
                break;
            }
            case 2: {  // near a sample point, one coordinate tiny where it may differ from a zero
                const auto k = static_cast<std::int32_t>(rng.below(static_cast<std::uint64_t>(n)));
                for (std::int32_t c = 0; c < p; ++c) q.y[at(j, c, m)] = q.sample.x[at(k, c, n)];
                const auto c = static_cast<std::int32_t>(rng.below(static_cast<std::uint64_t>(p)));
                // The exponent runs from -300 down to -1073, so the value is never zero, though it
                // is subnormal below -1022. Against a sample zero the difference is the tiny value
                // itself, and in rounding to nearest its square becomes zero from 2^-538 down.
                const double tiny = std::ldexp(1.0, -300 - static_cast<int>(rng.below(774)));
                q.y[at(j, c, m)] = rng.below(2) ? tiny : -tiny;
                break;
            }
            default:  // inside: as drawn
                break;
        }
    }
    return q;
}

void expect_queries_match_reference(const QueryRankFn& ranks,
                                    const std::vector<std::int32_t>& sample_points,
                                    const std::vector<std::int32_t>& query_points,
                                    const std::vector<std::int32_t>& coordinates,
                                    std::uint64_t seed) {
    for (const SampleGenerator& generator : sample_generators()) {
        // Mixing in the name gives the generators different streams from the same seed.
        SplitMix64 rng(seed ^ std::hash<std::string>{}(generator.name));
        for (const std::int32_t p : coordinates) {
            for (const std::int32_t n : sample_points) {
                for (const std::int32_t m : query_points) {
                    SCOPED_TRACE(std::string(generator.name) + ", n=" + std::to_string(n) +
                                 " m=" + std::to_string(m) + " p=" + std::to_string(p));
                    const QueryCase q = draw_query(generator, rng, n, m, p);
                    const Sample& s = q.sample;
                    std::vector<double> expected(q.y.size()), actual(q.y.size(), -1234.5);
                    reference_ranks_at(s.x.data(), s.w.data(), n, p, q.y.data(), m,
                                       expected.data());
                    ranks(s.x.data(), s.w.data(), n, p, q.y.data(), m, actual.data());
                    // Being fatal, this leaves the function at once, and the trace above names the
                    // failing shape.
                    ASSERT_TRUE(same_matrix(expected, actual, m, p)) << "seed " << seed;
                }
            }
        }
    }
}

void expect_own_points_match_in_sample_call(const QueryRankFn& ranks, const RankFn& whole) {
    for (const SampleGenerator& generator : sample_generators()) {
        SplitMix64 rng(0x0b5e ^ std::hash<std::string>{}(generator.name));
        for (const std::int32_t p : {1, 2, 3, 9}) {
            for (const std::int32_t n : {1, 2, 7, 33, 70}) {
                SCOPED_TRACE(std::string(generator.name) + ", n=" + std::to_string(n) +
                             " p=" + std::to_string(p));
                const Sample s = generator.draw(rng, n, p);
                // The copy has equal values at another address, so the two calls below tell apart
                // an entry that depends on whether y and x are the same array.
                std::vector<double> expected(s.x.size()), copy_of_x = s.x;
                whole(s.x.data(), s.w.data(), n, p, expected.data());
                // Different fill values from each other, so neither result can pass by holding the
                // other's leftovers.
                std::vector<double> from_copy(s.x.size(), -1.0), from_x(s.x.size(), -2.0);
                ranks(s.x.data(), s.w.data(), n, p, copy_of_x.data(), n, from_copy.data());
                ranks(s.x.data(), s.w.data(), n, p, s.x.data(), n, from_x.data());
                ASSERT_TRUE(same_matrix(expected, from_copy, n, p)) << "y a copy of x";
                ASSERT_TRUE(same_matrix(expected, from_x, n, p)) << "y is x";
            }
        }
    }
}

void expect_invalid_query_counts_do_nothing(const QueryRankFn& ranks) {
    const std::vector<double> w = {1, 2, 3};
    // The smallest int32 is included because negating it overflows and converting it to an
    // unsigned size gives a huge count.
    for (const std::int32_t bad : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE("count " + std::to_string(bad));
        std::vector<double> r(9, 42.0);
        ranks(nullptr, nullptr, bad, 3, nullptr, 3, r.data());      // no sample
        ranks(nullptr, nullptr, 3, 3, nullptr, bad, r.data());      // no query points
        ranks(nullptr, nullptr, bad, bad, nullptr, bad, r.data());  // nothing at all
        // Here n and m are valid, so the weights may be read and need a real array, while x and y
        // can stay null.
        ranks(nullptr, w.data(), 3, bad, nullptr, 3, r.data());     // no coordinates: only w
        // Nine values cover the largest shape named above, 3 by 3, and every one must keep its
        // fill.
        for (double v : r) EXPECT_TRUE(same_bits(42.0, v));
    }
}

}  // namespace quenoril::test
