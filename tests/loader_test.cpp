// A host's view: load the module by file name, resolve wtdr_ by name, call it, unload it.
// Usage: quenoril_loader_test [gtest options] [path/to/module]
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quenoril.h"
#include "support/bits.hpp"
#include "support/cases.hpp"
#include "support/platform.hpp"

namespace quenoril::test {
namespace {

// Reaches the kernel through a module loaded at run time and a function pointer looked up by name.
// The fixture opens the module for each of its tests, wraps the pointer as a RankFn and hands it
// to the shared expectations; the lifetime test manages handles of its own to repeat the cycle.
// Both read this path, which main may replace before the tests run.
std::string module_path = QUENORIL_MODULE_PATH;

class Module : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = open_module(module_path);
        ASSERT_NE(handle_, nullptr) << module_path << ": " << last_module_error();
        wtdr_ = reinterpret_cast<quenoril_wtdr_fn>(find_symbol(handle_, "wtdr_"));
        ASSERT_NE(wtdr_, nullptr);
        // The counts go by address, so the lambda passes the addresses of its own by-value
        // parameters. It reads wtdr_ through this at call time, so it is usable only while the
        // module is open.
        ranks_ = [this](const double* x, const double* w, std::int32_t n, std::int32_t p,
                        double* r) { wtdr_(x, w, &n, &p, r); };
    }
    // Runs even after a fatal failure in SetUp, hence the null check: a failed load leaves nothing
    // to close.
    void TearDown() override {
        if (handle_ != nullptr) {
            EXPECT_TRUE(close_module(handle_)) << last_module_error();
        }
    }

    void* handle_ = nullptr;
    quenoril_wtdr_fn wtdr_ = nullptr;
    RankFn ranks_;
};

TEST_F(Module, OtherSpellingsDoNotResolve) {
    for (const char* name : {"wtdr", "WTDR_", "WTDR", "wtdr__", "_wtdr_"}) {
        EXPECT_EQ(find_symbol(handle_, name), nullptr) << name;
    }
}

TEST_F(Module, TableOfCases) { expect_rank_cases(ranks_); }

TEST_F(Module, InPlaceIsSequential) { expect_in_place_is_sequential(ranks_); }

TEST_F(Module, InvalidCountsDoNothing) { expect_invalid_counts_do_nothing(ranks_); }

TEST_F(Module, WeightTotalFlagsWithoutCoordinates) {
    expect_weight_total_flags_without_coordinates(ranks_);
}

TEST_F(Module, MatchesReferenceLoop) { expect_matches_reference(ranks_, 977); }

TEST_F(Module, CountsAreNeverWritten) {
    // The counts live on a read-only page: any store to them faults.
    Page page;
    ASSERT_NE(page.data(), nullptr);
    auto* counts = static_cast<std::int32_t*>(page.data());
    counts[0] = 2;
    counts[1] = 2;
    ASSERT_TRUE(page.make_read_only());

    const double x[] = {0, 3, 0, 4}, w[] = {1, 3};
    double r[4] = {};
    wtdr_(x, w, &counts[0], &counts[1], r);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 2);
    // Points (0, 0) and (3, 4) lie 5 apart, so row 1, column 1 is 4/5 times the other point's
    // weight share, 1/4.
    EXPECT_TRUE(same_bits(0.2, r[3]));
}

TEST(ModuleLifetime, RepeatedLoadCallUnload) {
    // Each unload takes the module out of the process; run under a leak checker, this also
    // shows that nothing stays allocated.
    const double x[] = {0, 3, 0, 4}, w[] = {1, 3};
    const std::int32_t n = 2, p = 2;
    for (int round = 0; round < 5; ++round) {
        void* handle = open_module(module_path);
        ASSERT_NE(handle, nullptr) << module_path << ": " << last_module_error();
        auto wtdr = reinterpret_cast<quenoril_wtdr_fn>(find_symbol(handle, "wtdr_"));
        ASSERT_NE(wtdr, nullptr);
        for (int call = 0; call < 10; ++call) {
            double r[4] = {};
            wtdr(x, w, &n, &p, r);
            // Row 1, column 0: 3/5 times 1/4.
            ASSERT_TRUE(same_bits(0.15, r[1]));
        }
        ASSERT_TRUE(close_module(handle)) << last_module_error();
        // A module still loaded here would let the next round reuse it rather than load it anew.
        ASSERT_FALSE(module_is_loaded(module_path)) << "still loaded after round " << round;
    }
}

}  // namespace
}  // namespace quenoril::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed the options it recognises, so the path is left first.
    if (argc > 1) quenoril::test::module_path = argv[1];
    return RUN_ALL_TESTS();
}
