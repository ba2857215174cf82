// When the working storage cannot be had, the call returns with r untouched: on every path,
// also those that the dispatch does not pick on this CPU. The program is linked with
// --wrap=malloc, so the kernel's requests for storage reach __wrap_malloc below, which can
// refuse them. (refused_memory_host.c refuses the heap to the built module, as a host's heap
// would.)
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "support/bits.hpp"
#include "support/paths.hpp"
#include "support/random_samples.hpp"
#include "support/reference.hpp"

namespace {
bool refuse_allocations = false;
int allocations = 0;
}  // namespace

extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __wrap_malloc(std::size_t size) {
    ++allocations;
    return refuse_allocations ? nullptr : __real_malloc(size);
}

namespace quenoril::test {
namespace {

// Up to 8 coordinates every path keeps its arrays in registers and on the stack, and takes
// nothing from the heap.
TEST_P(EveryPath, RefusedAllocationLeavesResultUntouched) {
    for (const std::int32_t p : {1, 8, 9, 20}) {
        SCOPED_TRACE("p = " + std::to_string(p));
        const bool needs_heap = p > 8;
        SplitMix64 rng(11);
        const Sample s = random_sample(rng, 21, p, Mix::ordinary);
        std::vector<double> expected(s.x.size());
        reference_ranks(s.x.data(), s.w.data(), s.n, s.p, expected.data());

        std::vector<double> r(s.x.size(), 42.0);
        allocations = 0;
        ranks_on_path(path(), s.x.data(), s.w.data(), s.n, s.p, r.data());
        EXPECT_EQ(allocations > 0, needs_heap) << allocations << " allocations through malloc";
        EXPECT_TRUE(same_matrix(expected, r, s.n, s.p));  // and it works when storage is given

        std::vector<double> refused(s.x.size(), 42.0);
        allocations = 0;
        refuse_allocations = true;
        ranks_on_path(path(), s.x.data(), s.w.data(), s.n, s.p, refused.data());
        refuse_allocations = false;
        if (needs_heap) {
            EXPECT_GT(allocations, 0);
            for (double v : refused) EXPECT_TRUE(same_bits(42.0, v));
        } else {
            EXPECT_EQ(allocations, 0);
            EXPECT_TRUE(same_matrix(expected, refused, s.n, s.p));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WorkingStorage, EveryPath, ::testing::ValuesIn(all_paths()), path_name);

}  // namespace
}  // namespace quenoril::test
