// More than 2^31 elements: 32 points with 2^26 + 1 coordinates. Only the last column, whose
// offsets all lie beyond 2^31, holds non-zero values; the point matrix is otherwise untouched
// zero pages. Needs about 17 GB (the result matrix and the working storage) and some minutes.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quenoril.h"
#include "support/bits.hpp"

namespace quenoril::test {
namespace {

double* map_zeros(std::size_t count) {
    void* mem = mmap(nullptr, count * sizeof(double), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return mem == MAP_FAILED ? nullptr : static_cast<double*>(mem);
}

TEST(LargeMatrix, OffsetsBeyond32Bits) {
    const std::int32_t n = 32;
    const std::int32_t p = (1 << 26) + 1;
    const std::size_t rows = n, elements = rows * static_cast<std::size_t>(p);
    ASSERT_GT(elements, std::size_t{1} << 31);

    double* x = map_zeros(elements);
    double* r = map_zeros(elements);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(r, nullptr);
    const std::size_t last = rows * static_cast<std::size_t>(p - 1);
    for (std::size_t j = 0; j < rows; ++j) x[last + j] = static_cast<double>(j);
    r[0] = r[elements - 1] = 42.0;  // must be overwritten
    const std::vector<double> w(rows, 1.0);

    wtdr_(x, w.data(), &n, &p, r);

    // In the last coordinate the sample is 0, 1, ..., 31: point j sees j points below it and
    // 31 - j above, each a unit step of weight 1/32. Every other coordinate is +0.
    for (std::size_t j = 0; j < rows; ++j) {
        const double expected = (2.0 * static_cast<double>(j) - 31.0) / 32.0;
        EXPECT_TRUE(same_bits(expected, r[last + j])) << "row " << j << ": " << describe(r[last + j]);
        EXPECT_TRUE(same_bits(0.0, r[j])) << "row " << j;
        EXPECT_TRUE(same_bits(0.0, r[last - rows + j])) << "row " << j;
    }
    munmap(x, elements * sizeof(double));
    munmap(r, elements * sizeof(double));
}

}  // namespace
}  // namespace quenoril::test
