// Seeded random samples that mix ordinary values, coincident points, wide exponents and
// special values. The generator is fixed (splitmix64), so a seed names a sample everywhere.
#pragma once

#include <cstdint>
#include <vector>

namespace quenoril::test {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)

private:
    std::uint64_t state_;
};

enum class Mix {
    ordinary,    // short binary fractions: many exact ties and coincidences
    wide,        // exponents over the whole range, overflowing and underflowing squares
    special,     // as wide, plus NaN, infinities and signed zeros
};

struct Sample {
    std::int32_t n = 0;
    std::int32_t p = 0;
    std::vector<double> x;
    std::vector<double> w;
};

// Some rows are copies of earlier rows so that coincident points appear in every mix.
Sample random_sample(SplitMix64& rng, std::int32_t n, std::int32_t p, Mix mix);

}  // namespace quenoril::test
