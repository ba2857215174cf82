#include "row_ranges.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bits.hpp"
#include "random_samples.hpp"
#include "reference.hpp"
#include "sample_generators.hpp"

namespace quenoril::test {
namespace {

struct Span {
    std::int32_t begin;
    std::int32_t end;
};

constexpr double unwritten = -1234.5;

void shuffle(std::vector<Span>& spans, SplitMix64& rng) {
    for (std::size_t i = spans.size(); i > 1; --i) std::swap(spans[i - 1], spans[rng.below(i)]);
}

std::vector<double> rows_of(const RowRankFn& rows, const Sample& s, Span span) {
    // Sized exactly, so that a sanitizer sees any access past the span's rows.
    std::vector<double> r(static_cast<std::size_t>(span.end - span.begin) * s.p, unwritten);
    rows(s.x.data(), s.w.data(), s.n, s.p, span.begin, span.end, r.data());
    return r;
}

::testing::AssertionResult same_rows(const std::vector<double>& whole,
                                     const std::vector<double>& part, const Sample& s,
                                     Span span) {
    const auto n = static_cast<std::size_t>(s.n);
    const auto m = static_cast<std::size_t>(span.end - span.begin);
    for (std::size_t c = 0; c < static_cast<std::size_t>(s.p); ++c) {
        for (std::size_t i = 0; i < m; ++i) {
            const double expected = whole[span.begin + i + c * n];
            if (!same_bits(expected, part[i + c * m])) {
                return ::testing::AssertionFailure()
                       << "n=" << s.n << " p=" << s.p << " rows [" << span.begin << ", "
                       << span.end << "): row " << span.begin + i << " column " << c
                       << ": expected " << describe(expected) << ", got "
                       << describe(part[i + c * m]);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The rows cut into spans of `size` (the last one shorter), computed in a shuffled order.
std::vector<double> assembled(const RowRankFn& rows, const Sample& s, std::int32_t size,
                              SplitMix64& rng) {
    std::vector<Span> spans;
    for (std::int32_t begin = 0; begin < s.n; begin += size) {
        spans.push_back({begin, std::min(s.n, begin + size)});
    }
    shuffle(spans, rng);
    const auto n = static_cast<std::size_t>(s.n);
    std::vector<double> whole(s.x.size(), unwritten);
    for (const Span& span : spans) {
        const std::vector<double> part = rows_of(rows, s, span);
        const auto m = static_cast<std::size_t>(span.end - span.begin);
        for (std::size_t c = 0; c < static_cast<std::size_t>(s.p); ++c) {
            std::copy_n(part.begin() + c * m, m, whole.begin() + span.begin + c * n);
        }
    }
    return whole;
}

// Every span, and every span size as a shuffled partition.
void expect_every_span(const RowRankFn& rows, const Sample& s, const std::vector<double>& whole,
                       SplitMix64& rng) {
    for (std::int32_t begin = 0; begin < s.n; ++begin) {
        for (std::int32_t end = begin + 1; end <= s.n; ++end) {
            ASSERT_TRUE(same_rows(whole, rows_of(rows, s, {begin, end}), s, {begin, end}));
        }
    }
    for (std::int32_t size = 1; size <= s.n; ++size) {
        ASSERT_TRUE(same_matrix(whole, assembled(rows, s, size, rng), s.n, s.p))
            << "spans of " << size;
    }
}

// Spans of every size around the block and lane counts at the start, the end and a random
// offset, a long one, the whole; partitions into a few sizes.
void expect_sampled_spans(const RowRankFn& rows, const Sample& s,
                          const std::vector<double>& whole, SplitMix64& rng) {
    for (std::int32_t size : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65}) {
        const auto offset = static_cast<std::int32_t>(rng.below(s.n - size + 1));
        for (std::int32_t begin : {0, s.n - size, offset}) {
            const Span span{begin, begin + size};
            ASSERT_TRUE(same_rows(whole, rows_of(rows, s, span), s, span));
        }
    }
    for (Span span : {Span{333, 833}, Span{0, s.n}}) {
        ASSERT_TRUE(same_rows(whole, rows_of(rows, s, span), s, span));
    }
    for (std::int32_t size : {5, 64, s.n - 1}) {
        ASSERT_TRUE(same_matrix(whole, assembled(rows, s, size, rng), s.n, s.p))
            << "spans of " << size;
    }
}

}  // namespace

void expect_row_ranges_match_one_call(const RowRankFn& rows) {
    // Samples drawn with NaN at random are kept to the small n, where they do not turn every
    // row NaN.
    const std::vector<const char*> small_kinds = {"short binary fractions", "wide exponents",
                                                  "planted special values",
                                                  "NaN, infinities and signed zeros"};
    const std::vector<const char*> large_kinds = {"planted special values"};
    SplitMix64 rng(0x0f5e7);
    for (std::int32_t n : {1, 2, 3, 17, 1000}) {
        for (std::int32_t p : {1, 2, 3, 9}) {
            for (const char* kind : n <= 17 ? small_kinds : large_kinds) {
                SCOPED_TRACE(::testing::Message() << kind << ", n=" << n << " p=" << p);
                const Sample s = sample_generator(kind).draw(rng, n, p);
                std::vector<double> whole(s.x.size());
                reference_ranks(s.x.data(), s.w.data(), n, p, whole.data());
                if (n <= 17) {
                    expect_every_span(rows, s, whole, rng);
                } else {
                    expect_sampled_spans(rows, s, whole, rng);
                }
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

void expect_invalid_row_ranges_do_nothing(const RowRankFn& rows) {
    struct Invalid {
        std::int32_t n, p, begin, end;
    };
    const Invalid cases[] = {
        {5, 2, 2, 2},   // empty
        {5, 2, 3, 1},   // reversed
        {5, 2, -1, 2},  // starts before the first row
        {5, 2, 4, 6},   // ends past the last row
        {5, 2, 5, 6},   // starts past the last row
        {5, 0, 0, 2},   // no coordinates
        {5, -1, 0, 2},
        {0, 2, 0, 0},   // no points
        {-3, 2, 0, 1},
    };
    for (const Invalid& c : cases) {
        std::vector<double> r(8, unwritten);
        // Null arrays: reading either would fault.
        rows(nullptr, nullptr, c.n, c.p, c.begin, c.end, r.data());
        for (double v : r) {
            ASSERT_TRUE(same_bits(unwritten, v))
                << "n=" << c.n << " p=" << c.p << " rows [" << c.begin << ", " << c.end << ")";
        }
    }
}

}  // namespace quenoril::test
