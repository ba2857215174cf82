// Bit-for-bit comparison of binary64 results. Two NaNs count as equal (their payloads are
// not part of the contract); everything else, the sign of zero included, must match exactly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quenoril::test {

inline std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double from_bits(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

inline bool same_bits(double a, double b) {
    if (a != a && b != b) return true;
    return bits_of(a) == bits_of(b);
}

std::string describe(double v);  // "%a (0x... bits)"

// Compares two n-by-p column-major matrices, naming the first mismatching element.
::testing::AssertionResult same_matrix(const std::vector<double>& expected,
                                       const std::vector<double>& actual, std::int32_t n,
                                       std::int32_t p);

}  // namespace quenoril::test
