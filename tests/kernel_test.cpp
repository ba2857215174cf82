// The kernel called directly, through the internal library.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/bits.hpp"
#include "support/cases.hpp"
#include "support/random_samples.hpp"
#include "weighted_spatial_ranks.hpp"

namespace quenoril::test {
namespace {

const RankFn kernel = [](const double* x, const double* w, std::int32_t n, std::int32_t p,
                         double* r) { weighted_spatial_ranks(x, w, n, p, r); };

TEST(Kernel, TableOfCases) { expect_rank_cases(kernel); }

TEST(Kernel, InPlaceIsSequential) { expect_in_place_is_sequential(kernel); }

TEST(Kernel, InvalidCountsDoNothing) { expect_invalid_counts_do_nothing(kernel); }

TEST(Kernel, MatchesReferenceLoop) { expect_matches_reference(kernel, 20261222, 3000); }

TEST(Kernel, ConcurrentCallsMatchSerialCalls) {
    constexpr int threads = 8;
    SplitMix64 rng(7);
    std::vector<Sample> samples;
    std::vector<std::vector<double>> serial;
    for (int t = 0; t < threads; ++t) {
        samples.push_back(random_sample(rng, 30 + t, 1 + t % 5, t % 2 ? Mix::wide : Mix::ordinary));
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
