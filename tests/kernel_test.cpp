// The kernel through the internal library: every path the CPU supports, and the dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "support/bits.hpp"
#include "support/cases.hpp"
#include "support/paths.hpp"
#include "support/random_samples.hpp"
#include "support/reference.hpp"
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

// The path of a call that ranks rows 0 .. r_rows - 1 of the n-by-p sample x into r.
const detail::RankPath& chosen_for_sample(const double* x, const double* w, std::size_t n,
                                          std::size_t p, const double* r, std::size_t r_rows) {
    const auto points = static_cast<std::int32_t>(n);
    return detail::choose_path(x, w, n, p, {x, points, 0, static_cast<std::int32_t>(r_rows)}, r);
}

// The path of a call that ranks the m-by-p points y against the n-by-p sample x.
const detail::RankPath& chosen_for_query(const double* x, const double* w, std::size_t n,
                                         std::size_t p, const double* y, std::size_t m,
                                         const double* r) {
    const auto points = static_cast<std::int32_t>(m);
    return detail::choose_path(x, w, n, p, {y, points, 0, points}, r);
}

TEST(Dispatch, OverlapTakesTheSequentialPath) {
    std::vector<double> storage(64 * 3 + 64);
    const double* x = storage.data();
    const double* w = storage.data() + 64 * 3;
    const auto& sequential = detail::sequential_path();
    double* const r = storage.data();
    EXPECT_EQ(&chosen_for_sample(x, w, 64, 3, r, 64), &sequential);        // r is x
    EXPECT_EQ(&chosen_for_sample(x, w, 64, 3, r + 100, 64), &sequential);  // inside x
    EXPECT_EQ(&chosen_for_sample(x + 1, w, 64, 2, r, 64), &sequential);    // r ends in x
    std::vector<double> r_over_w(64 * 3 + 64);
    const double* const w_in_r = r_over_w.data() + 10;
    EXPECT_EQ(&chosen_for_sample(x, w_in_r, 64, 3, r_over_w.data(), 64), &sequential);
    std::vector<double> separate(64 * 3);
    EXPECT_NE(&chosen_for_sample(x, w, 64, 3, separate.data(), 64), &sequential);
}

TEST(Dispatch, RowRangeOverlapCountsItsOwnRows) {
    // x (64 by 3), then room for the ranks of 10 rows, then w: a 10-row r fits between them,
    // an 11-row one reaches w.
    std::vector<double> storage(64 * 3 + 10 * 3 + 64);
    const double* x = storage.data();
    double* r = storage.data() + 64 * 3;
    const double* w = r + 10 * 3;
    const auto& sequential = detail::sequential_path();
    EXPECT_NE(&chosen_for_sample(x, w, 64, 3, r, 10), &sequential);
    EXPECT_EQ(&chosen_for_sample(x, w, 64, 3, r, 11), &sequential);
    EXPECT_EQ(&chosen_for_sample(x, w, 64, 3, r - 1, 10), &sequential);  // its first value in x
}

TEST(Dispatch, QueryOverlapTakesTheSequentialPath) {
    // x (64 by 3), w (64), y (20 by 3), then 20 by 3 of room.
    std::vector<double> storage(64 * 3 + 64 + 20 * 3 + 20 * 3);
    const double* const x = storage.data();
    const double* const w = x + 64 * 3;
    double* const y = storage.data() + 64 * 3 + 64;
    double* const after_y = y + 20 * 3;
    const auto& sequential = detail::sequential_path();
    EXPECT_EQ(&chosen_for_query(x, w, 64, 3, y, 20, y), &sequential);            // r is y
    EXPECT_EQ(&chosen_for_query(x, w, 64, 3, y, 20, y + 20 * 3 - 1), &sequential);  // y's last
    EXPECT_EQ(&chosen_for_query(x, w, 64, 3, y, 20, x + 10), &sequential);       // inside x
    EXPECT_EQ(&chosen_for_query(x, w, 64, 3, y, 20, w - 1), &sequential);        // reaches w
    EXPECT_NE(&chosen_for_query(x, w, 64, 3, y, 20, after_y), &sequential);
    // y may be x itself, or lie inside it, while r is apart from both.
    EXPECT_NE(&chosen_for_query(x, w, 64, 3, x, 20, after_y), &sequential);
    EXPECT_NE(&chosen_for_query(x, w, 64, 3, x + 64, 20, after_y), &sequential);
}

// A single pair (one query point, a one-point sample) whose ranks are stored over its own
// inputs: every read comes before the first store, so each layout gives the ranks of the same
// inputs held apart. Each r starts one value into an input, so that a store made before the
// last read would change what that read sees.
TEST(Dispatch, SinglePairOverItsInputs) {
    constexpr std::int32_t p = 3;
    const std::vector<double> x = {0.5, -2.0, 7.0}, w = {3.0}, y = {4.0, 1.0, -1.5};
    std::vector<double> expected(p);
    reference_ranks_at(x.data(), w.data(), 1, p, y.data(), 1, expected.data());
    // storage: x, then w, then y; r starts one value into the array it overlaps.
    for (const std::size_t r_at : {1, 3, 5}) {
        std::vector<double> storage = x;
        storage.insert(storage.end(), w.begin(), w.end());
        storage.insert(storage.end(), y.begin(), y.end());
        storage.resize(storage.size() + p);
        const double* const xs = storage.data();
        const double* const ws = xs + p;
        const double* const ys = ws + 1;
        weighted_spatial_ranks_at(xs, ws, 1, p, ys, 1, storage.data() + r_at);
        const std::vector<double> got(storage.begin() + r_at, storage.begin() + r_at + p);
        EXPECT_TRUE(same_matrix(expected, got, 1, p)) << "r at value " << r_at;
    }
}

TEST(Dispatch, QueryWorkCountsPairsOfQueryAndSamplePoints) {
    // The small-call bound is on m * n pairs, not on n * n: a few query points against a large
    // sample and many against a small one are both small calls, and large when m * n is.
    std::vector<double> x(4096 * 2), w(4096), y(4096 * 2), r(4096 * 2);
    // The most pairs of a small call at p = 2 (both even on every route).
    const std::size_t pairs = std::max<std::size_t>(
        detail::baseline_pairs(2), detail::small_call_bound(2) / detail::pair_work(2));
    const auto chosen = [&](std::size_t n, std::size_t m) -> const detail::RankPath& {
        return chosen_for_query(x.data(), w.data(), n, 2, y.data(), m, r.data());
    };
    EXPECT_EQ(&chosen(pairs / 2, 2), &detail::baseline_path());
    EXPECT_EQ(&chosen(2, pairs / 2), &detail::baseline_path());
    EXPECT_EQ(detail::is_small_call(pairs + 1, 1, 2), false);
    EXPECT_EQ(detail::is_small_call(1, pairs, 2), true);
    // One query point against one sample point is a single pair: the sequential loop.
    EXPECT_EQ(&chosen(1, 1), &detail::sequential_path());
    EXPECT_NE(&chosen(1, 4096), &detail::sequential_path());
}

// The path a call past the small-call bound must take on this CPU. The test runner names it
// (QUENORIL_EXPECT_PATH) from outside the library: from the operating system's view of the
// CPU, or from the CPU model an emulator was given. Null if it does not.
const detail::RankPath* expected_path() {
    const char* name = std::getenv("QUENORIL_EXPECT_PATH");
    if (name == nullptr) return nullptr;
    for (const detail::RankPath* path : all_paths()) {
        if (std::strcmp(path->name, name) == 0) return path;
    }
    ADD_FAILURE() << "QUENORIL_EXPECT_PATH names no path of this build: " << name;
    return nullptr;
}

TEST(Dispatch, TakesTheExpectedPath) {
    std::vector<double> x(64 * 3), w(64), r(64 * 3);
    const detail::RankPath& chosen = chosen_for_sample(x.data(), w.data(), 64, 3, r.data(), 64);
    std::printf("chosen path: %s\n", chosen.name);
    const detail::RankPath* expected = expected_path();
    if (expected == nullptr) GTEST_SKIP() << "QUENORIL_EXPECT_PATH does not name the path to expect";
    EXPECT_STREQ(expected->name, chosen.name);
}

TEST(Dispatch, SmallCallsTakeTheBaselinePath) {
    // At each p, the most points a small call has: as many as the fastest paths' fixed costs
    // leave to the baseline path on every route (measured: n = 10 at p = 1, 4 at p = 2 to 4, 3 at
    // p = 5 and 6, 2 from p = 7 on), or, where the query traps, as many as the route's bound at
    // p covers, a pair costing 1 unit of work at p = 1 and 2 * (p + 1) from p = 2 on (the bound
    // at p = 1 is one of its own). Those n, and one more, sit on both sides of the bound.
    struct Cost {
        std::size_t p, units, most_by_setup;
    };
    const Cost costs[] = {{1, 1, 10}, {2, 6, 4}, {3, 8, 4}, {4, 10, 4}, {5, 12, 3}, {6, 14, 3},
                          {7, 16, 2}, {8, 18, 2}, {16, 34, 2}, {32, 66, 2}};
    std::vector<double> x(100000 * 2), w(100000), r(100000 * 2);
    // Past the bound: the path the runner names, or else the one of a large call.
    const detail::RankPath* named = expected_path();
    const detail::RankPath& fastest =
        named != nullptr ? *named : chosen_for_sample(x.data(), w.data(), 50000, 2, r.data(), 50000);
    const auto expect_path = [&](std::size_t n, std::size_t p, bool small) {
        EXPECT_EQ(detail::is_small_call(n, n, p), small) << "n = " << n << ", p = " << p;
        const detail::RankPath& chosen = chosen_for_sample(x.data(), w.data(), n, p, r.data(), n);
        const detail::RankPath& expected = small ? detail::baseline_path() : fastest;
        EXPECT_STREQ(chosen.name, expected.name) << "n = " << n << ", p = " << p;
    };
    for (const Cost& c : costs) {
        std::size_t n = c.most_by_setup;
        while ((n + 1) * (n + 1) * c.units <= detail::small_call_bound(c.p)) ++n;
        expect_path(2, c.p, true);
        expect_path(n, c.p, true);
        expect_path(n + 1, c.p, false);
    }
    expect_path(64, 3, false);
    expect_path(100000, 1, false);
    // The product would wrap for these if n were not bounded first.
    EXPECT_FALSE(detail::is_small_call(std::size_t{1} << 32, std::size_t{1} << 32, 1));
    EXPECT_FALSE(detail::is_small_call(std::size_t{1} << 31, std::size_t{1} << 31, std::size_t{1} << 31));
    // A single point takes the sequential loop, whatever p.
    for (const std::size_t p : {1, 8, 9, 5000}) {
        EXPECT_EQ(&chosen_for_sample(x.data(), w.data(), 1, p, r.data(), 1), &detail::sequential_path());
    }
    // Small or not, overlapping storage keeps the sequential loop.
    EXPECT_EQ(&chosen_for_sample(x.data(), w.data(), 2, 1, x.data(), 2), &detail::sequential_path());
#if defined(__x86_64__)
    EXPECT_STREQ(detail::baseline_path().name, "sse2");
#elif defined(__aarch64__)
    EXPECT_STREQ(detail::baseline_path().name, "neon");
#endif
}

// Threads calling at once, each with a sample and shape of its own that takes a path of its
// own (the sequential loop for a single point and for r over x, the baseline path for small
// calls, the widest path with and without working storage), must each get the bits of a serial
// call on every repeat. While the kernel keeps no state they cannot differ; the test is there
// for the day something is kept: state shared between calls (a cache, a reused buffer, a path
// chosen once) shows here as wrong bits where the threads overlap, and under ThreadSanitizer
// (the tsan preset) as a race even where they do not.
TEST(Dispatch, ConcurrentCallsMatchSerialCalls) {
    struct Job {
        const char* what;
        Sample sample;
        bool in_place;
        std::vector<double> serial;
    };
    SplitMix64 rng(7);
    std::vector<Job> jobs;
    auto add = [&](const char* what, std::int32_t n, std::int32_t p, Mix mix, bool in_place) {
        jobs.push_back({what, random_sample(rng, n, p, mix), in_place, {}});
    };
    add("one point", 1, 3, Mix::ordinary, false);
    add("small call", 4, 2, Mix::wide, false);
    add("small call, one coordinate", 9, 1, Mix::ordinary, false);
    add("r over x", 37, 5, Mix::ordinary, true);
    add("large call", 64, 3, Mix::ordinary, false);
    add("large call, wide values", 48, 2, Mix::wide, false);
    add("working storage", 40, 12, Mix::ordinary, false);
    add("working storage, wide values", 33, 9, Mix::wide, false);

    auto call = [](const Job& job, std::vector<double>& r) {
        const Sample& s = job.sample;
        if (job.in_place) {
            r = s.x;
            weighted_spatial_ranks(r.data(), s.w.data(), s.n, s.p, r.data());
        } else {
            r.assign(s.x.size(), -1234.5);
            weighted_spatial_ranks(s.x.data(), s.w.data(), s.n, s.p, r.data());
        }
    };
    for (Job& job : jobs) call(job, job.serial);

    // The threads start together, so that their calls overlap.
    constexpr int repeats = 500;
    std::atomic<int> waiting{static_cast<int>(jobs.size())};
    std::vector<int> wrong(jobs.size(), 0);
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < jobs.size(); ++t) {
        pool.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            std::vector<double> r;
            for (int repeat = 0; repeat < repeats; ++repeat) {
                call(jobs[t], r);
                const Sample& s = jobs[t].sample;
                wrong[t] += same_matrix(jobs[t].serial, r, s.n, s.p) ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : pool) thread.join();
    for (std::size_t t = 0; t < jobs.size(); ++t) {
        EXPECT_EQ(wrong[t], 0) << jobs[t].what << ": " << wrong[t] << " of " << repeats
                               << " calls differ from the serial one";
    }
}

}  // namespace
}  // namespace quenoril::test
