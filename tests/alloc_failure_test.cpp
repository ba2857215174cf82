// When the working storage cannot be had, the call returns with r untouched. This program
// replaces the global array allocation functions, so it runs on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "support/bits.hpp"
#include "weighted_spatial_ranks.hpp"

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

TEST(WorkingStorage, RefusedAllocationLeavesResultUntouched) {
    const std::vector<double> x = {0, 3, 0, 4};
    const std::vector<double> w = {1, 3};

    std::vector<double> r(4, 42.0);
    array_allocations = 0;
    weighted_spatial_ranks(x.data(), w.data(), 2, 2, r.data());
    ASSERT_GT(array_allocations, 0) << "the kernel no longer allocates through new[]";
    EXPECT_TRUE(same_bits(0.15, r[1]));  // and it works when storage is given

    std::vector<double> untouched(4, 42.0);
    array_allocations = 0;
    refuse_allocations = true;
    weighted_spatial_ranks(x.data(), w.data(), 2, 2, untouched.data());
    refuse_allocations = false;
    EXPECT_GT(array_allocations, 0);
    for (double v : untouched) EXPECT_TRUE(same_bits(42.0, v));
}

}  // namespace
}  // namespace quenoril::test
