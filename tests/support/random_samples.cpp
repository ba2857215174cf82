#include "random_samples.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace quenoril::test {
namespace {

double signed_value(SplitMix64& rng, double magnitude) {
    return (rng.next() & 1) ? -magnitude : magnitude;
}

double ordinary_value(SplitMix64& rng) {
    return (static_cast<double>(rng.below(2001)) - 1000.0) / 64.0;
}

// (1 + u) * 2^e with e drawn from [lowest, lowest + span), then u, in that order on every
// compiler: as two arguments of one call, the draws would come in the order the compiler
// evaluates arguments, which differs between targets, and so would every sample.
double scaled_value(SplitMix64& rng, int lowest, std::uint64_t span) {
    const int exponent = lowest + static_cast<int>(rng.below(span));
    const double significand = 1.0 + rng.unit();
    return signed_value(rng, std::ldexp(significand, exponent));
}

double wide_value(SplitMix64& rng) {
    switch (rng.below(6)) {
        case 0: return ordinary_value(rng);
        case 1: return 2.0 * rng.unit() - 1.0;
        case 2: return scaled_value(rng, -1074, 2098);  // any exponent, subnormals included
        case 3: return scaled_value(rng, 512, 511);     // squares overflow
        case 4: return scaled_value(rng, -1074, 540);   // squares underflow
        default: return scaled_value(rng, -40, 80);
    }
}

double special_value(SplitMix64& rng) {
    if (rng.below(8) != 0) return wide_value(rng);
    constexpr double inf = std::numeric_limits<double>::infinity();
    switch (rng.below(5)) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return inf;
        case 2: return -inf;
        case 3: return -0.0;
        default: return +0.0;
    }
}

double coordinate(SplitMix64& rng, Mix mix) {
    switch (mix) {
        case Mix::ordinary: return ordinary_value(rng);
        case Mix::wide: return wide_value(rng);
        default: return special_value(rng);
    }
}

double weight(SplitMix64& rng, Mix mix) {
    switch (rng.below(8)) {
        case 0: return 0.0;
        case 1: return -static_cast<double>(1 + rng.below(4));
        case 2: return mix == Mix::ordinary ? 1.0 : coordinate(rng, mix);
        default: return static_cast<double>(1 + rng.below(16)) / 4.0;
    }
}

}  // namespace

Sample random_sample(SplitMix64& rng, std::int32_t n, std::int32_t p, Mix mix) {
    Sample s;
    s.n = n;
    s.p = p;
    const auto rows = static_cast<std::size_t>(n);
    const auto cols = static_cast<std::size_t>(p);
    s.x.resize(rows * cols);
    s.w.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const bool copy = i > 0 && rng.below(4) == 0;
        const std::size_t source = copy ? rng.below(i) : i;
        for (std::size_t c = 0; c < cols; ++c) {
            s.x[i + c * rows] = copy ? s.x[source + c * rows] : coordinate(rng, mix);
        }
        s.w[i] = weight(rng, mix);
    }
    return s;
}

}  // namespace quenoril::test
