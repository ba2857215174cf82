#include "random_samples.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace quenoril::test {
namespace {

double signed_value(SplitMix64& rng, double magnitude) {
    return (rng.next() & 1) ? -magnitude : magnitude;
}

double ordinary_value(SplitMix64& rng) {
    return (static_cast<double>(rng.below(2001)) - 1000.0) / 64.0;
}

double wide_value(SplitMix64& rng) {
    switch (rng.below(6)) {
        case 0: return ordinary_value(rng);
        case 1: return 2.0 * rng.unit() - 1.0;
        case 2:  // anywhere in the exponent range, subnormals included
            return signed_value(rng, std::ldexp(1.0 + rng.unit(),
                                                static_cast<int>(rng.below(2098)) - 1074));
        case 3:  // squares overflow
            return signed_value(rng, std::ldexp(1.0 + rng.unit(),
                                                512 + static_cast<int>(rng.below(511))));
        case 4:  // squares underflow
            return signed_value(rng, std::ldexp(1.0 + rng.unit(),
                                                -1074 + static_cast<int>(rng.below(540))));
        default: return signed_value(rng, std::ldexp(1.0 + rng.unit(),
                                                     static_cast<int>(rng.below(80)) - 40));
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
