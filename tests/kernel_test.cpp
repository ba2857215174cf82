// The kernel through the internal library: every path the CPU supports, and the dispatch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "support/bits.hpp"
#include "support/cases.hpp"
#include "support/paths.hpp"
#include "support/random_samples.hpp"
#include "weighted_spatial_ranks.hpp"

namespace quenoril::test {
namespace {

const RankFn kernel = [](const double* x, const double* w, std::int32_t n, std::int32_t p,
                         double* r) { weighted_spatial_ranks(x, w, n, p, r); };

TEST_P(EveryPath, TableOfCases) { expect_rank_cases(on_path(path())); }

TEST_P(EveryPath, InvalidCountsDoNothing) { expect_invalid_counts_do_nothing(on_path(path())); }

TEST_P(EveryPath, RowRangesMatchOneCall) {
    expect_row_ranges_match_one_call(rows_on_path(path()));
}

TEST_P(EveryPath, InvalidRowRangesDoNothing) {
    expect_invalid_row_ranges_do_nothing(rows_on_path(path()));
}

INSTANTIATE_TEST_SUITE_P(Kernel, EveryPath, ::testing::ValuesIn(all_paths()), path_name);

TEST(Dispatch, TableOfCases) { expect_rank_cases(kernel); }

const RowRankFn kernel_rows = [](const double* x, const double* w, std::int32_t n,
                                 std::int32_t p, std::int32_t row_begin, std::int32_t row_end,
                                 double* r) {
    weighted_spatial_ranks_rows(x, w, n, p, row_begin, row_end, r);
};

TEST(Dispatch, RowRangesMatchOneCall) { expect_row_ranges_match_one_call(kernel_rows); }

TEST(Dispatch, InvalidRowRangesDoNothing) { expect_invalid_row_ranges_do_nothing(kernel_rows); }

TEST(Dispatch, InPlaceIsSequential) { expect_in_place_is_sequential(kernel); }

TEST(Dispatch, OverlapTakesTheSequentialPath) {
    std::vector<double> storage(64 * 3 + 64);
    const double* x = storage.data();
    const double* w = storage.data() + 64 * 3;
    const auto& sequential = detail::sequential_path();
    double* const r = storage.data();
    EXPECT_EQ(&detail::choose_path(x, w, 64, 3, r, 64), &sequential);        // r is x
    EXPECT_EQ(&detail::choose_path(x, w, 64, 3, r + 100, 64), &sequential);  // inside x
    EXPECT_EQ(&detail::choose_path(x + 1, w, 64, 2, r, 64), &sequential);    // r ends in x
    std::vector<double> r_over_w(64 * 3 + 64);
    const double* const w_in_r = r_over_w.data() + 10;
    EXPECT_EQ(&detail::choose_path(x, w_in_r, 64, 3, r_over_w.data(), 64), &sequential);
    std::vector<double> separate(64 * 3);
    EXPECT_NE(&detail::choose_path(x, w, 64, 3, separate.data(), 64), &sequential);
}

TEST(Dispatch, RowRangeOverlapCountsItsOwnRows) {
    // x (64 by 3), then room for the ranks of 10 rows, then w: a 10-row r fits between them,
    // an 11-row one reaches w.
    std::vector<double> storage(64 * 3 + 10 * 3 + 64);
    const double* x = storage.data();
    double* r = storage.data() + 64 * 3;
    const double* w = r + 10 * 3;
    const auto& sequential = detail::sequential_path();
    EXPECT_NE(&detail::choose_path(x, w, 64, 3, r, 10), &sequential);
    EXPECT_EQ(&detail::choose_path(x, w, 64, 3, r, 11), &sequential);
    EXPECT_EQ(&detail::choose_path(x, w, 64, 3, r - 1, 10), &sequential);  // its first value in x
}

// The fastest path this CPU supports, as the tests see it (asking the CPU for every path).
const detail::RankPath& fastest_supported_path() {
    for (const detail::RankPath* path : all_paths()) {
        if (path->supported()) return *path;
    }
    return detail::sequential_path();
}

TEST(Dispatch, SmallCallsTakeTheBaselinePath) {
    // Shapes at the bound on n * n * (p + 2) and just past it.
    struct Shape {
        std::size_t n, p;
        bool small;
    };
    const Shape shapes[] = {{2, 1, true},   {2, 8, true},    {3, 2, true},   {41, 1, true},
                            {42, 1, false}, {35, 2, true},   {36, 2, false}, {29, 4, true},
                            {30, 4, false}, {22, 8, true},   {23, 8, false}, {16, 16, true},
                            {17, 16, false}, {2, 1278, true}, {2, 1279, false}, {64, 3, false},
                            {100000, 1, false}};
    static_assert(detail::small_call_work == 5120, "the shapes sit at this bound");
    std::vector<double> x(100000 * 2), w(100000), r(100000 * 2);
    const detail::RankPath& fastest = fastest_supported_path();
    for (const Shape& s : shapes) {
        EXPECT_EQ(detail::is_small_call(s.n, s.p), s.small) << "n = " << s.n << ", p = " << s.p;
        const detail::RankPath& chosen = detail::choose_path(x.data(), w.data(), s.n, s.p, r.data());
        const detail::RankPath& expected = s.small ? detail::baseline_path() : fastest;
        EXPECT_STREQ(chosen.name, expected.name) << "n = " << s.n << ", p = " << s.p;
    }
    // The product would wrap for these if n were not bounded first.
    EXPECT_FALSE(detail::is_small_call(std::size_t{1} << 32, 1));
    EXPECT_FALSE(detail::is_small_call(std::size_t{1} << 31, std::size_t{1} << 31));
    // A single point takes the sequential loop, whatever p.
    for (const std::size_t p : {1, 8, 9, 5000}) {
        EXPECT_EQ(&detail::choose_path(x.data(), w.data(), 1, p, r.data()), &detail::sequential_path());
    }
    // Small or not, overlapping storage keeps the sequential loop.
    EXPECT_EQ(&detail::choose_path(x.data(), w.data(), 2, 1, x.data()), &detail::sequential_path());
    EXPECT_TRUE(detail::baseline_path().supported());
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_STREQ(detail::baseline_path().name, "sse2");
#elif defined(__aarch64__)
    EXPECT_STREQ(detail::baseline_path().name, "neon");
#endif
}

TEST(Dispatch, ChoosesTheFastestSupportedPath) {
    std::vector<double> x(64 * 3), w(64), r(64 * 3);
    const detail::RankPath& chosen = detail::choose_path(x.data(), w.data(), 64, 3, r.data(), 64);
    EXPECT_TRUE(chosen.supported());
    for (const detail::RankPath* path : all_paths()) {
        if (path == &chosen) break;
        EXPECT_FALSE(path->supported()) << path->name << " is faster and supported";
    }
    // Under an emulated CPU the test runner says which path that CPU must get.
    if (const char* expected = std::getenv("QUENORIL_EXPECT_PATH")) {
        EXPECT_STREQ(expected, chosen.name);
    }
    std::printf("chosen path: %s\n", chosen.name);
}

TEST(Dispatch, ConcurrentCallsMatchSerialCalls) {
    constexpr int threads = 8;
    SplitMix64 rng(7);
    std::vector<Sample> samples;
    std::vector<std::vector<double>> serial;
    for (int t = 0; t < threads; ++t) {
        samples.push_back(random_sample(rng, 30 + t, 1 + t % 5 * 3, t % 2 ? Mix::wide : Mix::ordinary));
        serial.emplace_back(samples.back().x.size());
        weighted_spatial_ranks(samples[t].x.data(), samples[t].w.data(), samples[t].n,
                               samples[t].p, serial[t].data());
    }
    std::vector<std::vector<double>> concurrent(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        concurrent[t].resize(samples[t].x.size());
        pool.emplace_back([&, t] {
            for (int repeat = 0; repeat < 20; ++repeat) {
                weighted_spatial_ranks(samples[t].x.data(), samples[t].w.data(),
                                       samples[t].n, samples[t].p, concurrent[t].data());
            }
        });
    }
    for (auto& th : pool) th.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_TRUE(same_matrix(serial[t], concurrent[t], samples[t].n, samples[t].p))
            << "thread " << t;
    }
}

}  // namespace
}  // namespace quenoril::test
