// The two exactness lemmas the fast paths stand on, checked on every operand of small binary
// formats in exact integer arithmetic, and at the edges of binary64 itself.
//
// A P-bit format here has P significand bits and an unbounded exponent, and rounds to nearest
// with ties to even. Both lemmas are about significands only: scaling an operand by a power of
// two scales every intermediate result by a power of two without changing its rounding, as
// long as nothing leaves the normal range (the kernels' windows keep everything inside it), and
// rounding to nearest is symmetric, so positive significands in [2^(P-1), 2^P) cover every case.
//
// 1. The FMA quotient: y = RN(1/b), q0 = RN(a*y), e = RN(b*q0 - a), q = RN(q0 - e*y) gives
//    q = RN(a/b). The textbook argument assumes that q0 is within one ulp of a/b, so that the
//    remainder b*q0 - a is representable; that is not always so (in binary64 for instance
//    a = 0x1.ffffffffff94bp+0, b = 0x1.fffffffffffffp+0). The test checks the final quotient
//    against the correctly rounded one for every pair of significands, and counts the pairs
//    whose remainder was rounded.
// 2. The square root of a rounded square: sqrt(RN(d*d)) = |d|, rounded to nearest, for every d
//    whose square is normal and finite. This is what makes d / len = +-1 exactly at p = 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "machine.hpp"
#if defined(__x86_64__)
#include "support/fma_quotients.hpp"
#endif
#include "paths/paths.hpp"
#include "support/bits.hpp"
#include "support/random_samples.hpp"

namespace quenoril::test {
namespace {

using wide = __int128;

// A number m * 2^e of a P-bit format: 2^(P-1) <= |m| < 2^P, or m = 0.
struct Number {
    std::int64_t m;
    int e;
};

int bit_length(unsigned __int128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64), low = static_cast<std::uint64_t>(v);
    if (high != 0) return 128 - __builtin_clzll(high);
    return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// RN to P bits of sign * (u + f) * 2^e, where 0 <= f < 1 and f != 0 exactly when `inexact`.
// u must have at least P + 2 bits whenever `inexact` is set, so that f lies below the
// rounding position.
Number round_to(int P, bool negative, unsigned __int128 u, int e, bool inexact = false) {
    if (u == 0) return {0, 0};
    const int length = bit_length(u);
    if (length > P) {
        const int shift = length - P;
        unsigned __int128 keep = u >> shift;
        const unsigned __int128 rest = u & ((static_cast<unsigned __int128>(1) << shift) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (inexact || (keep & 1) != 0))) ++keep;
        u = keep;
        e += shift;
        if (bit_length(u) > P) {  // rounded up to the next power of two
            u >>= 1;
            ++e;
        }
    } else {
        while (bit_length(u) < P) {  // exact: normalise so that equal values compare equal
            u <<= 1;
            --e;
        }
    }
    const auto m = static_cast<std::int64_t>(u);
    return {negative ? -m : m, e};
}

// RN of an exact value m * 2^e given with a wider integer m.
Number round_exact(int P, wide m, int e) {
    const bool negative = m < 0;
    return round_to(P, negative, static_cast<unsigned __int128>(negative ? -m : m), e);
}

bool representable(int P, wide m) {
    const auto u = static_cast<unsigned __int128>(m < 0 ? -m : m);
    if (u == 0) return true;
    const int length = bit_length(u);
    return length <= P || (u & ((static_cast<unsigned __int128>(1) << (length - P)) - 1)) == 0;
}

// RN(n / d) for integers 1 <= n, d < 2^P (P <= 20): the scaled quotient has at least P + 3
// bits, and the scaled numerator fits in 64.
Number round_quotient(int P, std::uint64_t n, std::uint64_t d) {
    const int extra = 2 * P + 3;
    const std::uint64_t scaled = n << extra;
    return round_to(P, false, scaled / d, -extra, scaled % d != 0);
}

// The exact sum a*2^ea + b*2^eb as an integer times 2^min(ea, eb).
struct Exact {
    wide m;
    int e;
};
Exact exact_sum(wide a, int ea, wide b, int eb) {
    const int e = ea < eb ? ea : eb;
    return {a * (static_cast<wide>(1) << (ea - e)) + b * (static_cast<wide>(1) << (eb - e)), e};
}

struct QuotientCounts {
    std::uint64_t pairs = 0;
    std::uint64_t wrong = 0;             // q differs from RN(a/b)
    std::uint64_t inexact_remainder = 0;  // b*q0 - a was rounded
    std::uint64_t corrected = 0;          // q0 was not yet RN(a/b)
};

// Every pair of P-bit significands a, b through the FMA quotient sequence.
QuotientCounts check_every_quotient(int P) {
    QuotientCounts counts;
    const std::int64_t low = std::int64_t{1} << (P - 1), high = std::int64_t{1} << P;
    for (std::int64_t b = low; b < high; ++b) {
        const Number y = round_quotient(P, 1, static_cast<std::uint64_t>(b));
        for (std::int64_t a = low; a < high; ++a) {
            const Number q0 = round_exact(P, static_cast<wide>(a) * y.m, y.e);
            const Exact remainder = exact_sum(static_cast<wide>(b) * q0.m, q0.e, -static_cast<wide>(a), 0);
            const Number e = round_exact(P, remainder.m, remainder.e);
            const Exact corrected = exact_sum(q0.m, q0.e, -static_cast<wide>(e.m) * y.m, e.e + y.e);
            const Number q = round_exact(P, corrected.m, corrected.e);
            const Number expected = round_quotient(P, static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b));
            ++counts.pairs;
            if (q.m != expected.m || q.e != expected.e) ++counts.wrong;
            if (!representable(P, remainder.m)) ++counts.inexact_remainder;
            if (q0.m != expected.m || q0.e != expected.e) ++counts.corrected;
        }
    }
    return counts;
}

TEST(SmallFormats, FmaQuotientIsCorrectlyRoundedForEveryPair) {
    std::uint64_t inexact_total = 0;
    for (int P = 5; P <= 14; ++P) {
        const QuotientCounts c = check_every_quotient(P);
        std::printf("P = %2d: %10llu pairs, %8llu corrected by the FMA step, %7llu with an inexact "
                    "remainder, %llu wrong\n",
                    P, static_cast<unsigned long long>(c.pairs),
                    static_cast<unsigned long long>(c.corrected),
                    static_cast<unsigned long long>(c.inexact_remainder),
                    static_cast<unsigned long long>(c.wrong));
        EXPECT_EQ(c.pairs, std::uint64_t{1} << (2 * P - 2));
        EXPECT_EQ(c.wrong, 0u) << "P = " << P;
        EXPECT_GT(c.corrected, 0u) << "the first quotient alone would pass: the check shows nothing";
        inexact_total += c.inexact_remainder;
    }
    // The sweep must meet the case the textbook hypothesis leaves out.
    EXPECT_GT(inexact_total, 0u);
}

// v = m * 2^e with a 53-bit integer m.
Number binary64(double v) {
    int e = 0;
    const double fraction = std::frexp(v, &e);
    return {static_cast<std::int64_t>(std::ldexp(fraction, 53)), e - 53};
}

// The binary64 pair whose first quotient is more than one ulp from a/b: its remainder
// b*q0 - a, formed exactly in integers, needs more than 53 bits, and the final quotient of the
// FMA step (the kernel's own, or the FMA instruction on AArch64) is still the correctly
// rounded one. (Not the C library's fma: MinGW-w64's is not correctly rounded.)
TEST(SmallFormats, Binary64PairWithAnInexactRemainder) {
    const double a = 0x1.ffffffffff94bp+0, b = 0x1.fffffffffffffp+0;
    const double y = 1.0 / b;
    const double q0 = a * y;
    const Number na = binary64(a), nb = binary64(b), nq0 = binary64(q0);
    const Exact remainder = exact_sum(static_cast<wide>(nb.m) * nq0.m, nb.e + nq0.e, -static_cast<wide>(na.m), na.e);
    EXPECT_FALSE(representable(53, remainder.m));
    EXPECT_FALSE(same_bits(q0, a / b)) << "the first quotient is already right";
#if defined(__x86_64__)
    std::size_t steps = 0;
    const FmaQuotientStep* const step = fma_quotient_steps(steps);
    int tried = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        if (!step[i].runs_on(detail::cpu_features())) continue;
        double q = 0.0;
        step[i].quotients(&a, &b, &q, 1);
        EXPECT_TRUE(same_bits(a / b, q)) << step[i].name << ": " << describe(q) << " vs "
                                         << describe(a / b);
        ++tried;
    }
    if (tried == 0) GTEST_SKIP() << "this CPU has no FMA";
#elif defined(__aarch64__)
    const double e = __builtin_fma(b, q0, -a);
    const double q = __builtin_fma(-e, y, q0);
    EXPECT_TRUE(same_bits(a / b, q)) << describe(q) << " vs " << describe(a / b);
#else
    GTEST_SKIP() << "no FMA instruction known here";
#endif
}

// RN(sqrt(m * 2^e)) for a P-bit number.
Number round_square_root(int P, Number s) {
    unsigned __int128 m = static_cast<unsigned __int128>(s.m);
    int e = s.e;
    if (e % 2 != 0) {
        m <<= 1;
        --e;
    }
    const int extra = P + 3;  // root bits beyond the rounding position
    const unsigned __int128 v = m << (2 * extra);
    auto r = static_cast<unsigned __int128>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return round_to(P, false, r, e / 2 - extra, r * r != v);
}

TEST(SmallFormats, SquareRootOfRoundedSquareIsTheMagnitude) {
    for (int P = 5; P <= 24; ++P) {
        std::uint64_t wrong = 0;
        const std::int64_t low = std::int64_t{1} << (P - 1), high = std::int64_t{1} << P;
        for (std::int64_t d = low; d < high; ++d) {
            const Number square = round_exact(P, static_cast<wide>(d) * d, 0);
            const Number root = round_square_root(P, square);
            if (root.m != d || root.e != 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "P = " << P;
    }
}

// The same in binary64 at the edges of the normal, finite squares: |d| from 2^-511 up to
// 0x1.fffffffffffffp511. Just below the bottom the square is subnormal, and somewhere there
// the identity fails; just above the top it overflows.
TEST(SmallFormats, SquareRootOfRoundedSquareAtTheBinary64Edges) {
    const double lowest = 0x1p-511, highest = 0x1.fffffffffffffp511;
    ASSERT_GE(lowest * lowest, std::numeric_limits<double>::min());
    ASSERT_LT(std::nextafter(lowest, 0.0) * std::nextafter(lowest, 0.0),
              std::numeric_limits<double>::min());
    ASSERT_TRUE(std::isfinite(highest * highest));
    ASSERT_FALSE(std::isfinite(std::nextafter(highest, INFINITY) * std::nextafter(highest, INFINITY)));
    auto holds = [](double d) { return same_bits(std::sqrt(d * d), std::fabs(d)); };
    double up = lowest, down = highest;  // the first and last 2^20 values inside
    for (int i = 0; i < 1 << 20; ++i) {
        ASSERT_TRUE(holds(up) && holds(-up)) << describe(up);
        ASSERT_TRUE(holds(down) && holds(-down)) << describe(down);
        up = std::nextafter(up, 1.0);
        down = std::nextafter(down, 0.0);
    }
    // Below the window: the square loses bits to the subnormal range, and the identity fails
    // for some d of every binade from 2^-520 down.
    SplitMix64 rng(511);
    for (int exponent = -520; exponent >= -537; --exponent) {
        int failures = 0;
        for (int i = 0; i < 1000; ++i) failures += !holds(std::ldexp(1.0 + rng.unit(), exponent));
        EXPECT_GT(failures, 0) << "2^" << exponent;
    }
    EXPECT_FALSE(holds(std::nextafter(highest, INFINITY)));
}

}  // namespace
}  // namespace quenoril::test
