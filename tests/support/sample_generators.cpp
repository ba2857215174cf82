#include "sample_generators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

namespace quenoril::test {
namespace {

Sample short_binary_fractions(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    return random_sample(rng, n, p, Mix::ordinary);
}

Sample wide_exponents(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    return random_sample(rng, n, p, Mix::wide);
}

Sample special_values(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    return random_sample(rng, n, p, Mix::special);
}

// Special values among the coordinates, and weights +1, -1, +2, -2, ... that cancel exactly
// (the last one 0 when n is odd): every result is NaN.
Sample cancelling_weights(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    Sample s = random_sample(rng, n, p, Mix::special);
    for (std::int32_t k = 0; k < n; ++k) s.w[k] = (k % 2 ? -1.0 : 1.0) * (1 + k / 2);
    if (n % 2) s.w[n - 1] = 0.0;
    return s;
}

// One to three distinct points, each repeated: whole blocks of lanes whose length is zero
// beside lanes that move, and samples whose points are all equal.
Sample duplicate_points(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    Sample s = random_sample(rng, n, p, Mix::ordinary);
    const auto rows = static_cast<std::size_t>(n);
    const std::size_t distinct = 1 + rng.below(3);
    for (std::size_t i = distinct; i < rows; ++i) {
        const std::size_t source = rng.below(distinct);
        for (std::size_t c = 0; c < static_cast<std::size_t>(p); ++c) {
            s.x[i + c * rows] = s.x[source + c * rows];
        }
    }
    return s;
}

// Wide values with special ones at fixed points: an infinite coordinate when there are others
// beside it (its row NaN, its column NaN elsewhere), signed zeros, a point whose squared
// distances overflow and one whose differences to a neighbour underflow. (Points may coincide
// for small n: the later value wins.)
Sample planted_special_values(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    Sample s = random_sample(rng, n, p, Mix::wide);
    const auto at = [&s, n](std::int32_t row, std::int32_t c) -> double& {
        return s.x[static_cast<std::size_t>(row) + static_cast<std::size_t>(c) * n];
    };
    if (p > 1) at(n / 2, p - 1) = std::numeric_limits<double>::infinity();
    at(n / 3, 0) = -0.0;
    at(n - 1, 0) = +0.0;
    at(n / 4, 0) = 1e200;
    at(n / 5, 0) = 1e-170;
    return s;
}

// Values at both edges of the window inside which the FMA path takes its exact quotients
// (2^-200 .. 2^200 for lengths, weights and totals), and coordinates just above 2^-247, whose
// differences come down to 2^-300 without the per-difference guard being switched on.
Sample fma_window_edges(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    auto edge = [&rng] {
        const int exponent = (rng.below(2) ? 200 : -200) + static_cast<int>(rng.below(7)) - 3;
        const double v = std::ldexp(1.0 + rng.unit(), exponent);
        return rng.below(3) == 0 ? 0.0 : rng.below(2) ? v : -v;
    };
    auto close_to_tiny = [&rng] {
        return std::ldexp(1.0 + static_cast<double>(rng.below(4)) * 0x1p-52, -247);
    };
    Sample s = random_sample(rng, n, p, Mix::ordinary);
    const bool tiny_spacing = rng.below(2) == 0;
    for (double& v : s.x) {
        if (rng.below(3) == 0) v = tiny_spacing ? close_to_tiny() : edge();
    }
    for (double& w : s.w) {
        if (rng.below(2) == 0) w = edge();
    }
    return s;
}

// Ordinary points whose last coordinate is subnormal: their differences there are far below
// 2^-300 while the lengths are ordinary, so quotients land in the subnormal range where the
// short FMA sequence is not exact.
Sample subnormal_differences(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    Sample s = random_sample(rng, n, p, Mix::ordinary);
    const std::size_t last = static_cast<std::size_t>(n) * static_cast<std::size_t>(p - 1);
    for (std::int32_t j = 0; j < n; ++j) {
        const int exponent = -1074 + static_cast<int>(rng.below(52));
        s.x[last + j] = std::ldexp(1.0 + rng.unit(), exponent) * (rng.below(2) ? 1.0 : -1.0);
    }
    // Weights +1, -1, +1, ... summing to exactly 1, so that the division by the total does not
    // round the subnormal terms onto a coarser grid and hide an inexact first quotient.
    for (std::int32_t k = 0; k < n; ++k) s.w[k] = k % 2 ? -1.0 : 1.0;
    if (n % 2 == 0) s.w[n - 1] = 0.0;
    return s;
}

// Values at the edges of the window of the sign kernel (p = 1: every non-zero |x| in
// [2^-459, 2^511)), inside and outside: a few ulps above 2^-459, whose differences come down
// to 2^-511 (the smallest with a normal square); around 2^-500, whose differences square to
// zero, so that the plain loop adds the raw difference where a sign would be wrong; just below
// 2^511 and at 2^511, whose differences with the negated value square to infinity. With zeros
// of both signs, coincident points, and weights whose quotients by the total overflow or are
// subnormal; and samples whose points are all equal.
Sample sign_kernel_window_edges(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    static constexpr double edges[] = {0x1p-459, 0x1p-500, 0x1.fffffffffffffp510, 0x1p511};
    const double edge = edges[rng.below(4)];
    Sample s = random_sample(rng, n, p, Mix::ordinary);
    for (double& v : s.x) {
        switch (rng.below(4)) {
            case 0: v = rng.below(2) ? 0.0 : -0.0; break;
            case 1: break;
            default: {
                const double near = edge > 1.0 ? edge - static_cast<double>(rng.below(3)) * 0x1p458
                                               : edge + static_cast<double>(rng.below(4)) * edge * 0x1p-52;
                v = rng.below(2) ? near : -near;
            }
        }
    }
    switch (rng.below(3)) {
        case 0: {  // a tiny total: the first quotient overflows
            s.w[0] = 0x1p1000;
            if (n > 1) s.w[1] = -0x1p1000;
            if (n > 2) s.w[2] = 0x1p-100;
            break;
        }
        case 1:  // subnormal quotients
            for (double& w : s.w) w = rng.below(2) ? 0x1p-1060 : 0x1p40;
            break;
        default: break;
    }
    // All points equal: the plain loop divides no weight by the total, so a kernel that
    // formed the quotients anyway would raise overflow where it does not.
    if (rng.below(8) == 0) {
        for (double& v : s.x) v = s.x[0];
    }
    return s;
}

// Values at the edges of the window in which the FMA path runs its pipelined loop without
// per-pair guards (every non-zero |x| in [2^-147, 2^190), every weight 0 or in
// [2^-200, 2^200]): on both sides of each edge, so that some samples take the pipelined loop
// with their extreme lengths and quotients, and the others the guarded one.
Sample pipeline_window_edges(SplitMix64& rng, std::int32_t n, std::int32_t p) {
    static constexpr double x_edges[] = {0x1p-147, 0x1p190};
    static constexpr double w_edges[] = {0x1p-200, 0x1p200};
    Sample s = random_sample(rng, n, p, Mix::ordinary);
    const double edge = x_edges[rng.below(2)];
    const bool outside = rng.below(2) == 0;
    for (double& v : s.x) {
        if (rng.below(3) != 0) continue;
        double near = edge;
        for (std::uint64_t step = rng.below(3); step > 0; --step) {
            near = edge > 1.0 ? std::nextafter(near, 0.0) : std::nextafter(near, 1.0);
        }
        if (outside && rng.below(2) == 0) near = edge > 1.0 ? edge : std::nextafter(edge, 0.0);
        v = rng.below(2) ? near : -near;
    }
    for (double& w : s.w) {
        if (rng.below(2) != 0) continue;
        const double wedge = w_edges[rng.below(2)];
        w = outside && rng.below(4) == 0 ? std::nextafter(wedge, wedge > 1.0 ? INFINITY : 0.0) : wedge;
        if (rng.below(2)) w = -w;
    }
    return s;
}

// FNV-1a: a generator's stream depends on its name, not on its place in the table.
std::uint64_t name_hash(const char* name) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (; *name != '\0'; ++name) h = (h ^ static_cast<unsigned char>(*name)) * 0x100000001b3ULL;
    return h;
}

std::string label(const SampleGenerator& generator, const Shape& shape) {
    return std::string(generator.name) + ", n=" + std::to_string(shape.n) +
           " p=" + std::to_string(shape.p);
}

}  // namespace

const std::vector<SampleGenerator>& sample_generators() {
    static const std::vector<SampleGenerator> generators = {
        // Ties and coincident points; zero and negative weights.
        {"short binary fractions", short_binary_fractions},
        // Squares that overflow or underflow, subnormal coordinates.
        {"wide exponents", wide_exponents},
        {"NaN, infinities and signed zeros", special_values},
        {"cancelling weights", cancelling_weights},
        {"duplicate points", duplicate_points},
        {"planted special values", planted_special_values},
        {"FMA quotient window edges", fma_window_edges},
        {"subnormal differences", subnormal_differences},
        {"sign kernel window edges", sign_kernel_window_edges},
        {"pipeline window edges", pipeline_window_edges},
    };
    return generators;
}

const SampleGenerator& sample_generator(const std::string& name) {
    for (const SampleGenerator& g : sample_generators()) {
        if (name == g.name) return g;
    }
    ADD_FAILURE() << "no sample generator named \"" << name << "\"";
    return sample_generators().front();
}

std::vector<Shape> every_shape(const std::vector<std::int32_t>& points,
                               const std::vector<std::int32_t>& coordinates) {
    std::vector<Shape> shapes;
    for (std::int32_t p : coordinates) {
        for (std::int32_t n : points) shapes.push_back({n, p});
    }
    return shapes;
}

void for_each_sample(const std::vector<Shape>& shapes, std::uint64_t seed,
                     const std::function<void(const SampleGenerator&, const Sample&)>& check) {
    for (const SampleGenerator& generator : sample_generators()) {
        SplitMix64 rng(seed ^ name_hash(generator.name));
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(label(generator, shape));
            check(generator, generator.draw(rng, shape.n, shape.p));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

std::vector<LabelledSample> draw_samples(const std::vector<Shape>& shapes, std::uint64_t seed) {
    std::vector<LabelledSample> samples;
    for (const SampleGenerator& generator : sample_generators()) {
        SplitMix64 rng(seed ^ name_hash(generator.name));
        for (const Shape& shape : shapes) {
            samples.push_back({label(generator, shape), generator.draw(rng, shape.n, shape.p)});
        }
    }
    return samples;
}

}  // namespace quenoril::test
