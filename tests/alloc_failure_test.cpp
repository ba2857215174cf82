// When the working storage cannot be had, the call returns with r untouched. This program
// replaces the global array allocation functions, so it runs on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "support/bits.hpp"
#include "support/paths.hpp"
#include "support/random_samples.hpp"
#include "support/reference.hpp"

namespace {
bool refuse_allocations = false;
int array_allocations = 0;
}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++array_allocations;
    return refuse_allocations ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size) {
    if (void* p = operator new[](size, std::nothrow)) return p;
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace quenoril::test {
namespace {

// Many coordinates, so that every path needs working storage beyond its registers.
TEST_P(EveryPath, RefusedAllocationLeavesResultUntouched) {
    SplitMix64 rng(11);
    const Sample s = random_sample(rng, 21, 20, Mix::ordinary);
    std::vector<double> expected(s.x.size());
    reference_ranks(s.x.data(), s.w.data(), s.n, s.p, expected.data());

    std::vector<double> r(s.x.size(), 42.0);
    array_allocations = 0;
    detail::ranks_on_path(path(), s.x.data(), s.w.data(), s.n, s.p, r.data());
    ASSERT_GT(array_allocations, 0) << "the path no longer allocates through new[]";
    EXPECT_TRUE(same_matrix(expected, r, s.n, s.p));  // and it works when storage is given

    std::vector<double> untouched(s.x.size(), 42.0);
    array_allocations = 0;
    refuse_allocations = true;
    detail::ranks_on_path(path(), s.x.data(), s.w.data(), s.n, s.p, untouched.data());
    refuse_allocations = false;
    EXPECT_GT(array_allocations, 0);
    for (double v : untouched) EXPECT_TRUE(same_bits(42.0, v));
}

INSTANTIATE_TEST_SUITE_P(WorkingStorage, EveryPath, ::testing::ValuesIn(all_paths()), path_name);

}  // namespace
}  // namespace quenoril::test
