/*
 * Compares matrices for the tests and words their failures: the check stops at the first element
 * that same_bits rejects and prints both values in hexadecimal and as raw bits.
 */
#include "bits.hpp"

#include <cinttypes>
#include <cstdio>

namespace quenoril::test {

std::string describe(double v) {
    // The longest text is 24 characters of %a plus 21 for the bits, 46 with the terminator.
    char text[64];
    std::snprintf(text, sizeof text, "%a (0x%016" PRIx64 ")", v, bits_of(v));
    return text;
}

::testing::AssertionResult same_matrix(const std::vector<double>& expected,
                                       const std::vector<double>& actual, std::int32_t n,
                                       std::int32_t p) {
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure()
               << "sizes differ: " << expected.size() << " vs " << actual.size();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!same_bits(expected[i], actual[i])) {
            // With n = 3, i = 7 is row 1, column 2; the fallback 1 avoids dividing by zero.
            const std::size_t rows = n > 0 ? static_cast<std::size_t>(n) : 1;
            return ::testing::AssertionFailure()
                   << "n=" << n << " p=" << p << ": row " << i % rows << " column "
                   << i / rows << ": expected " << describe(expected[i]) << ", got "
                   << describe(actual[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quenoril::test
