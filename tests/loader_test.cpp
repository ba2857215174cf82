// A host's view: load the module by file name, resolve wtdr_ by name, call it, unload it.
// Usage: quenoril_loader_test [gtest options] [path/to/module]
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quenoril.h"
#include "support/bits.hpp"
#include "support/cases.hpp"

namespace quenoril::test {
namespace {

std::string module_path = QUENORIL_MODULE_PATH;

class Module : public ::testing::Test {
protected:
    void SetUp() override {
        handle_ = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        wtdr_ = reinterpret_cast<quenoril_wtdr_fn>(dlsym(handle_, "wtdr_"));
        ASSERT_NE(wtdr_, nullptr) << dlerror();
        ranks_ = [this](const double* x, const double* w, std::int32_t n, std::int32_t p,
                        double* r) { wtdr_(x, w, &n, &p, r); };
    }
    void TearDown() override {
        if (handle_ != nullptr) {
            EXPECT_EQ(dlclose(handle_), 0) << dlerror();
        }
    }

    void* handle_ = nullptr;
    quenoril_wtdr_fn wtdr_ = nullptr;
    RankFn ranks_;
};

TEST_F(Module, OtherSpellingsDoNotResolve) {
    for (const char* name : {"wtdr", "WTDR_", "WTDR", "wtdr__", "_wtdr_"}) {
        EXPECT_EQ(dlsym(handle_, name), nullptr) << name;
    }
}

TEST_F(Module, TableOfCases) { expect_rank_cases(ranks_); }

TEST_F(Module, InPlaceIsSequential) { expect_in_place_is_sequential(ranks_); }

TEST_F(Module, InvalidCountsDoNothing) { expect_invalid_counts_do_nothing(ranks_); }

TEST_F(Module, MatchesReferenceLoop) { expect_matches_reference(ranks_, 977, 500); }

TEST_F(Module, CountsAreNeverWritten) {
    // The counts live on a read-only page: any store to them faults.
    const long page = sysconf(_SC_PAGESIZE);
    void* mem = mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    auto* counts = static_cast<std::int32_t*>(mem);
    counts[0] = 2;
    counts[1] = 2;
    ASSERT_EQ(mprotect(mem, static_cast<std::size_t>(page), PROT_READ), 0);

    const double x[] = {0, 3, 0, 4}, w[] = {1, 3};
    double r[4] = {};
    wtdr_(x, w, &counts[0], &counts[1], r);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 2);
    EXPECT_TRUE(same_bits(0.2, r[3]));
    munmap(mem, static_cast<std::size_t>(page));
}

TEST(ModuleLifetime, RepeatedLoadCallUnload) {
    // Run under a leak checker, this shows that nothing stays allocated.
    const double x[] = {0, 3, 0, 4}, w[] = {1, 3};
    const std::int32_t n = 2, p = 2;
    for (int round = 0; round < 5; ++round) {
        void* handle = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto wtdr = reinterpret_cast<quenoril_wtdr_fn>(dlsym(handle, "wtdr_"));
        ASSERT_NE(wtdr, nullptr);
        for (int call = 0; call < 10; ++call) {
            double r[4] = {};
            wtdr(x, w, &n, &p, r);
            ASSERT_TRUE(same_bits(0.15, r[1]));
        }
        ASSERT_EQ(dlclose(handle), 0) << dlerror();
    }
}

}  // namespace
}  // namespace quenoril::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) quenoril::test::module_path = argv[1];
    return RUN_ALL_TESTS();
}
