// A host's view of the row-range module: load it by file name, resolve wtdr_rows_, rank spans
// of rows and put them together, from one thread or from several at once, and compare with
// wtdr_ of the shipped module on the whole sample; resolve wtdr_at_ and rank other points
// against a sample, compared with the reference loop's query form and, at the sample's own
// points, with wtdr_.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "quenoril.h"
#include "quenoril_rows.h"
#include "support/bits.hpp"
#include "support/cases.hpp"
#include "support/platform.hpp"
#include "support/query_points.hpp"
#include "support/random_samples.hpp"
#include "support/reference.hpp"
#include "support/row_ranges.hpp"

namespace quenoril::test {
namespace {

class RowsModule : public ::testing::Test {
protected:
    void SetUp() override {
        rows_module_ = open_module(QUENORIL_ROWS_MODULE_PATH);
        ASSERT_NE(rows_module_, nullptr)
            << QUENORIL_ROWS_MODULE_PATH << ": " << last_module_error();
        module_ = open_module(QUENORIL_MODULE_PATH);
        ASSERT_NE(module_, nullptr) << QUENORIL_MODULE_PATH << ": " << last_module_error();
        wtdr_rows_ =
            reinterpret_cast<quenoril_wtdr_rows_fn>(find_symbol(rows_module_, "wtdr_rows_"));
        ASSERT_NE(wtdr_rows_, nullptr);
        wtdr_at_ = reinterpret_cast<quenoril_wtdr_at_fn>(find_symbol(rows_module_, "wtdr_at_"));
        ASSERT_NE(wtdr_at_, nullptr);
        wtdr_ = reinterpret_cast<quenoril_wtdr_fn>(find_symbol(module_, "wtdr_"));
        ASSERT_NE(wtdr_, nullptr);
        at_ = [this](const double* x, const double* w, std::int32_t n, std::int32_t p,
                     const double* y, std::int32_t m, double* r) {
            wtdr_at_(x, w, &n, &p, y, &m, r);
        };
        whole_ = [this](const double* x, const double* w, std::int32_t n, std::int32_t p,
                        double* r) { wtdr_(x, w, &n, &p, r); };
        rows_ = [this](const double* x, const double* w, std::int32_t n, std::int32_t p,
                       std::int32_t row_begin, std::int32_t row_end, double* r) {
            wtdr_rows_(x, w, &n, &p, &row_begin, &row_end, r);
        };
        whole_range_ = [this](const double* x, const double* w, std::int32_t n, std::int32_t p,
                              double* r) {
            const std::int32_t row_begin = 0;
            wtdr_rows_(x, w, &n, &p, &row_begin, &n, r);
        };
    }
    void TearDown() override {
        for (void* handle : {rows_module_, module_}) {
            if (handle != nullptr) {
                EXPECT_TRUE(close_module(handle)) << last_module_error();
            }
        }
    }

    std::vector<double> whole_call(const Sample& s) const {
        std::vector<double> r(s.x.size());
        wtdr_(s.x.data(), s.w.data(), &s.n, &s.p, r.data());
        return r;
    }

    void* rows_module_ = nullptr;
    void* module_ = nullptr;
    quenoril_wtdr_rows_fn wtdr_rows_ = nullptr;
    quenoril_wtdr_at_fn wtdr_at_ = nullptr;
    quenoril_wtdr_fn wtdr_ = nullptr;
    RowRankFn rows_;
    RankFn whole_range_;
    QueryRankFn at_;
    RankFn whole_;  // wtdr_ of the shipped module
};

TEST_F(RowsModule, ExportsItsTwoRoutinesAlone) {
    for (const char* name : {"wtdr_", "wtdr_rows", "WTDR_ROWS_", "wtdr_rows__", "wtdr_at"}) {
        EXPECT_EQ(find_symbol(rows_module_, name), nullptr) << name;
    }
}

TEST_F(RowsModule, RowRangesMatchOneCall) { expect_row_ranges_match_one_call(rows_); }

TEST_F(RowsModule, InvalidRowRangesDoNothing) { expect_invalid_row_ranges_do_nothing(rows_); }

// The range [0, n) is a whole wtdr_ call: the table of cases, in-place use, random samples.
TEST_F(RowsModule, WholeRangeIsOneCall) {
    expect_rank_cases(whole_range_);
    expect_in_place_is_sequential(whole_range_);
    expect_matches_reference(whole_range_, 1313);
}

// NaN operands with other signs and payloads: which NaN comes out is not the contract (one
// call can give fff8000000000000 in row 1 where the span [1, 2) gives 7ff8000000000001),
// only that a span is NaN exactly where one call is; and an infinite coordinate, which makes
// its row and its column NaN and leaves every other result finite, bit for bit.
TEST_F(RowsModule, SpansAreNaNExactlyWhereOneCallIs) {
    const std::int32_t n = 6, p = 3;
    std::vector<double> signalling(n * p, 1.0), infinite(n * p, 0.0);
    signalling[4] = from_bits(0x7ff0000000000001);
    signalling[17] = from_bits(0xfff8000000000000);
    for (std::int32_t i = 0; i < n * p; ++i) infinite[i] = 0.25 * ((i * 7) % 11);
    infinite[2 + 1 * n] = std::numeric_limits<double>::infinity();
    const std::vector<double> w(n, 1.0);
    for (const std::vector<double>* x : {&signalling, &infinite}) {
        std::vector<double> one_call(n * p);
        wtdr_(x->data(), w.data(), &n, &p, one_call.data());
        for (std::int32_t begin = 0; begin < n; ++begin) {
            for (std::int32_t end = begin + 1; end <= n; ++end) {
                const std::int32_t rows = end - begin;
                std::vector<double> span(rows * p);
                wtdr_rows_(x->data(), w.data(), &n, &p, &begin, &end, span.data());
                for (std::int32_t c = 0; c < p; ++c) {
                    for (std::int32_t j = begin; j < end; ++j) {
                        const double expected = one_call[j + c * n];
                        const double got = span[(j - begin) + c * rows];
                        ASSERT_TRUE(same_bits(expected, got))
                            << "row " << j << ", coordinate " << c << " of [" << begin << ", "
                            << end << "): " << describe(got) << ", one call " << describe(expected);
                        ASSERT_EQ(std::isnan(expected), x == &signalling || j == 2 || c == 1);
                    }
                }
            }
        }
    }
}

TEST_F(RowsModule, CountsAreNeverWritten) {
    // The counts live on a read-only page: any store to them faults.
    Page page;
    ASSERT_NE(page.data(), nullptr);
    auto* counts = static_cast<std::int32_t*>(page.data());
    counts[0] = 2;  // n
    counts[1] = 2;  // p
    counts[2] = 1;  // row_begin
    counts[3] = 2;  // row_end
    ASSERT_TRUE(page.make_read_only());

    const double x[] = {0, 3, 0, 4}, w[] = {1, 3};
    double r[2] = {};
    wtdr_rows_(x, w, &counts[0], &counts[1], &counts[2], &counts[3], r);
    EXPECT_TRUE(same_bits(0.15, r[0]));
    EXPECT_TRUE(same_bits(0.2, r[1]));

    // wtdr_at_ at the second point alone (m = counts[2] = 1): the same row.
    const double y[] = {3, 4};
    double at[2] = {};
    wtdr_at_(x, w, &counts[0], &counts[1], y, &counts[2], at);
    EXPECT_TRUE(same_bits(0.15, at[0]));
    EXPECT_TRUE(same_bits(0.2, at[1]));
}

// Query points against samples of every generator, through the module's own choice of path:
// small calls and large ones, a single sample point and many, and every coordinate kernel.
TEST_F(RowsModule, QueriesMatchTheReferenceLoop) {
    expect_queries_match_reference(at_, {1, 3, 40, 300}, {1, 7, 33, 200}, {1, 2, 3, 9}, 4242);
}

TEST_F(RowsModule, OwnPointsAsQueriesGiveWtdr) {
    expect_own_points_match_in_sample_call(at_, whole_);
}

TEST_F(RowsModule, InvalidQueryCountsDoNothing) { expect_invalid_query_counts_do_nothing(at_); }

// With no coordinates the weight total is still formed, as wtdr_ forms it.
TEST_F(RowsModule, QueryWeightTotalFlagsWithoutCoordinates) {
    expect_weight_total_flags_without_coordinates(
        [this](const double* x, const double* w, std::int32_t n, std::int32_t p, double* r) {
            at_(x, w, n, p, x, n, r);
        });
}

// r over y: each row is stored after its own query point is read and before the next is, so
// the ranks come out as from separate storage. r over x: later rows see the earlier rows'
// ranks in the sample, as the reference loop run in place gives them.
TEST_F(RowsModule, QueriesInPlace) {
    SplitMix64 rng(31);
    for (const std::int32_t p : {1, 3, 9}) {
        const std::int32_t n = 40, m = 40;
        const Sample s = random_sample(rng, n, p, Mix::ordinary);
        const std::vector<double> y = random_sample(rng, m, p, Mix::ordinary).x;
        std::vector<double> apart(y.size()), over_y = y;
        at_(s.x.data(), s.w.data(), n, p, y.data(), m, apart.data());
        at_(s.x.data(), s.w.data(), n, p, over_y.data(), m, over_y.data());
        EXPECT_TRUE(same_matrix(apart, over_y, m, p)) << "r is y, p = " << p;

        std::vector<double> expected = s.x, over_x = s.x;
        reference_ranks_at(expected.data(), s.w.data(), n, p, y.data(), m, expected.data());
        at_(over_x.data(), s.w.data(), n, p, y.data(), m, over_x.data());
        EXPECT_TRUE(same_matrix(expected, over_x, m, p)) << "r is x, p = " << p;
        EXPECT_FALSE(same_matrix(apart, over_x, m, p)) << "r over x changed nothing, p = " << p;
    }
}

// Threads of one process, each ranking its share of uneven spans into storage of its own while
// the others run, put together: wtdr_'s bits. The routine keeps no state and takes no lock, so
// there is nothing to share but the read-only sample.
TEST_F(RowsModule, ThreadsRankingDisjointSpansMatchOneCall) {
    constexpr int threads = 8;
    SplitMix64 rng(2026);
    for (const Sample& s : {random_sample(rng, 2000, 3, Mix::wide),
                            random_sample(rng, 777, 9, Mix::ordinary)}) {
        struct Span {
            std::int32_t begin, end;
            std::vector<double> r;
        };
        std::vector<Span> spans;
        for (std::int32_t begin = 0; begin < s.n;) {
            const auto end = std::min(s.n, begin + 1 + static_cast<std::int32_t>(rng.below(150)));
            const auto rows = static_cast<std::size_t>(end - begin);
            spans.push_back({begin, end, std::vector<double>(rows * s.p)});
            begin = end;
        }
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                for (std::size_t i = t; i < spans.size(); i += threads) {
                    Span& span = spans[i];
                    rows_(s.x.data(), s.w.data(), s.n, s.p, span.begin, span.end, span.r.data());
                }
            });
        }
        for (std::thread& thread : pool) thread.join();

        const auto n = static_cast<std::size_t>(s.n);
        std::vector<double> together(s.x.size());
        for (const Span& span : spans) {
            const auto m = static_cast<std::size_t>(span.end - span.begin);
            for (std::size_t c = 0; c < static_cast<std::size_t>(s.p); ++c) {
                std::copy_n(span.r.begin() + c * m, m, together.begin() + span.begin + c * n);
            }
        }
        EXPECT_TRUE(same_matrix(whole_call(s), together, s.n, s.p)) << spans.size() << " spans";
    }
}

}  // namespace
}  // namespace quenoril::test
