// The checks of an entry that ranks other points against a sample (the rank function of the
// sample evaluated at query points): bit for bit the reference loop's query form, and the
// in-sample call where the query points are the sample's own. The kernel's paths and the
// row-range module loaded at run time both run them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/cases.hpp"
#include "support/random_samples.hpp"
#include "support/sample_generators.hpp"

namespace quenoril::test {

// Same shape as the kernel's query entry: x, w, n, p, y, m, r, with y and r m-by-p.
using QueryRankFn = std::function<void(const double*, const double*, std::int32_t, std::int32_t,
                                       const double*, std::int32_t, double*)>;

// A sample and points to rank against it.
struct QueryCase {
    Sample sample;
    std::int32_t m = 0;
    std::vector<double> y;  // m*p, column-major
};

// From one draw of the generator of n + m points: the first n are the sample, the other m
// the query points. Some of those are then moved onto sample points (the pair's zero
// difference), some next to one with a coordinate tiny (below 2^-300, so that its differences
// from a zero are tiny too), some far outside the sample (scaled by a power of two, so that the
// special values and ties stay what the generator made them), the rest left inside it.
QueryCase draw_query(const SampleGenerator& generator, SplitMix64& rng, std::int32_t n,
                     std::int32_t m, std::int32_t p);

// Every generator's cases at each (n, m, p): the query entry against the reference loop's
// query form, bit for bit, under a trace that names the generator and the shape; stops at the
// first fatal failure.
void expect_queries_match_reference(const QueryRankFn& ranks,
                                    const std::vector<std::int32_t>& sample_points,
                                    const std::vector<std::int32_t>& query_points,
                                    const std::vector<std::int32_t>& coordinates,
                                    std::uint64_t seed);

// The sample's own points as the query points, in a copy of x and in x itself, and the query
// entry must give the in-sample call's bits (`whole` ranks the sample, as wtdr_).
void expect_own_points_match_in_sample_call(const QueryRankFn& ranks, const RankFn& whole);

// n <= 0 or m <= 0 leaves r untouched and reads nothing (null arrays survive); with n, m >= 1
// and p <= 0 only w is read and nothing written.
void expect_invalid_query_counts_do_nothing(const QueryRankFn& ranks);

}  // namespace quenoril::test
