// The FMA quotient step alone against hardware division, over the operand window in which the
// kernel uses it: divisors b in [2^-200, 2^200], numerators 0 or |a| in [2^-700, 2^200].
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "machine.hpp"
#include "support/bits.hpp"
#include "support/fma_quotients.hpp"
#include "support/random_samples.hpp"

namespace quenoril::test {
namespace {

#if defined(__x86_64__)

// Each FMA path's quotient step; paths this CPU cannot run are skipped, and say so.
class FmaQuotients : public ::testing::TestWithParam<const FmaQuotientStep*> {
protected:
    void SetUp() override {
        if (!GetParam()->runs_on(detail::cpu_features())) {
            GTEST_SKIP() << "this CPU cannot run the " << GetParam()->name << " path";
        }
    }

    // Every a[i] / b[i] through the FMA step must equal the hardware quotient, bit for bit.
    void expect_exact(const std::vector<double>& a, const std::vector<double>& b) const {
        std::vector<double> q(a.size());
        GetParam()->quotients(a.data(), b.data(), q.data(), a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const double expected = a[i] / b[i];
            if (!same_bits(expected, q[i])) {
                FAIL() << describe(a[i]) << " / " << describe(b[i]) << ": expected "
                       << describe(expected) << ", got " << describe(q[i]);
            }
        }
    }
};

// A significand in [1, 2) whose low bits are all ones, all zeros or random.
double significand(SplitMix64& rng) {
    std::uint64_t fraction = rng.next() >> 12;
    switch (rng.below(4)) {
        case 0: fraction |= (std::uint64_t{1} << rng.below(53)) - 1; break;  // ones at the end
        case 1: fraction &= ~((std::uint64_t{1} << rng.below(53)) - 1); break;  // zeros
        default: break;
    }
    return from_bits(0x3FF0000000000000ULL | (fraction & 0xFFFFFFFFFFFFFULL));
}

TEST_P(FmaQuotients, AdversarialOperands) {
    std::vector<double> a, b;
    auto add = [&](double x, double y) { a.push_back(x); b.push_back(y); };
    const double all_ones = 0x1.fffffffffffffp0;

    // Divisors with all-ones significands, across the window.
    for (int e = -200; e <= 199; e += 7) {
        for (double x : {1.0, all_ones, 1.5, 0x1.0000000000001p0, 3.0, 0.1}) {
            add(x, std::ldexp(all_ones, e));
            add(-x * 0x1p100, std::ldexp(all_ones, e));
        }
    }
    // A first quotient more than one ulp from a/b, whose remainder is not representable.
    add(0x1.ffffffffff94bp+0, all_ones);
    // Numerator and divisor close together near 2 (and near 1).
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            add(2.0 - i * 0x1p-52, 2.0 - j * 0x1p-52);
            add(1.0 + i * 0x1p-52, 2.0 - j * 0x1p-52);
            add(2.0 - i * 0x1p-52, 1.0 + j * 0x1p-52);
        }
    }
    // Quotients next to a tie: a = RN(m * b) for a midpoint m between two doubles, and the
    // numerators one and two ulps around it. (A quotient of doubles is never exactly a tie.)
    SplitMix64 rng(0x7135);
    for (int i = 0; i < 200000; ++i) {
        const double divisor = std::ldexp(significand(rng), static_cast<int>(rng.below(41)) - 20);
        const double midpoint = 1.0 + static_cast<double>(2 * (rng.next() >> 12 & 0xFFFFFFFFFFFFFULL) + 1) * 0x1p-53;
        const double near = midpoint * divisor;
        add(near, divisor);
        add(std::nextafter(near, 0.0), divisor);
        add(std::nextafter(near, 8.0 * near), divisor);
        add(std::nextafter(std::nextafter(near, 0.0), 0.0), divisor);
        add(-near, divisor);
    }
    // Signed zeros: the quotient keeps the numerator's sign.
    for (double y : {0x1p-200, 1.0, all_ones, 3.0, 0x1.fffffffffffffp199}) {
        add(+0.0, y);
        add(-0.0, y);
    }
    // Both edges of the window: the smallest non-zero differences (2^-300) and terms
    // (2^-700), the smallest and largest divisors, and the extreme quotients 2^-900 and 2^400.
    for (int i = 0; i < 2000; ++i) {
        const double s = significand(rng), t = significand(rng);
        const double sign = rng.below(2) ? 1.0 : -1.0;
        add(sign * std::ldexp(s, -300), std::ldexp(t, -200));
        add(sign * std::ldexp(s, -300), std::ldexp(t, 199));
        add(sign * std::ldexp(s, -700), std::ldexp(t, -200));
        add(sign * std::ldexp(s, -700), std::ldexp(t, 199));
        add(sign * std::ldexp(s, 199), std::ldexp(t, -200));
        add(sign * std::ldexp(s, 199), std::ldexp(t, 199));
    }
    expect_exact(a, b);
}

TEST_P(FmaQuotients, RandomSweep) {
    // 2^26 quotients, 2^20 at a time, with a fixed seed.
    SplitMix64 rng(20041222);
    constexpr std::size_t batch = std::size_t{1} << 20;
    std::vector<double> a(batch), b(batch);
    for (int round = 0; round < 64; ++round) {
        for (std::size_t i = 0; i < batch; ++i) {
            const int ea = static_cast<int>(rng.below(901)) - 700;
            const int eb = static_cast<int>(rng.below(400)) - 200;
            a[i] = std::ldexp(rng.below(2) ? significand(rng) : -significand(rng), ea);
            b[i] = std::ldexp(significand(rng), eb);
        }
        expect_exact(a, b);
        ASSERT_FALSE(HasFatalFailure()) << "round " << round;
    }
}

std::vector<const FmaQuotientStep*> every_step() {
    std::size_t count = 0;
    const FmaQuotientStep* const steps = fma_quotient_steps(count);
    std::vector<const FmaQuotientStep*> all;
    for (std::size_t i = 0; i < count; ++i) all.push_back(steps + i);
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FmaQuotients, ::testing::ValuesIn(every_step()),
    [](const ::testing::TestParamInfo<const FmaQuotientStep*>& info) { return info.param->name; });

#endif

}  // namespace
}  // namespace quenoril::test
