// The golden vector file: samples with the bits of their ranks, in plain text that reads and
// writes the same on every platform (bit patterns as hexadecimal integers, '\n' line ends).
//
//   sample <name>
//   n <points> p <coordinates>
//   x <n*p bit patterns, column-major>
//   w <n bit patterns>
//   r <m> <m*p bit patterns>     ranks of the sample's first m points alone; one or more lines
//
// A bit pattern is the 16 lower-case hexadecimal digits of a binary64 value; every NaN among
// the ranks is written as 7ff8000000000000 and stands for any NaN. Lines starting with '#'
// are comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quenoril::test {

struct GoldenRanks {
    std::int32_t m = 0;             // the first m points of the sample
    std::vector<double> expected;   // m*p, column-major
};

struct GoldenSample {
    std::string name;
    std::int32_t n = 0;
    std::int32_t p = 0;
    std::vector<double> x;          // n*p, column-major
    std::vector<double> w;          // n
    std::vector<GoldenRanks> ranks;
};

// The first m points of s: x with leading dimension m, and their m weights.
inline void leading_points(const GoldenSample& s, std::int32_t m, std::vector<double>& x,
                           std::vector<double>& w) {
    const auto rows = static_cast<std::size_t>(m);
    const auto all = static_cast<std::size_t>(s.n);
    const auto cols = static_cast<std::size_t>(s.p);
    x.assign(rows * cols, 0.0);
    for (std::size_t c = 0; c < cols; ++c) {
        for (std::size_t i = 0; i < rows; ++i) x[i + c * rows] = s.x[i + c * all];
    }
    w.assign(s.w.begin(), s.w.begin() + m);
}

}  // namespace quenoril::test
