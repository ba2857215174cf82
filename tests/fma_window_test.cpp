// Which loop a call takes on the FMA paths: the pipelines for ordinary data, and at each edge of
// their window (the weights, the total, the coordinates of the sample and of the points ranked,
// the coordinates small enough for tiny differences, the floating-point environment) the loop
// it must take. The differential test shows that every loop gives the plain loop's bits on both
// sides of every edge; this one shows where the edges are, so that ordinary calls keep the
// fast loop and no call outside the window gets it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <vector>

#include "paths/fma_window.hpp"
#include "support/fp_environment.hpp"

namespace quenoril::detail {

// For the failure messages.
std::ostream& operator<<(std::ostream& out, FmaLoop loop) {
    switch (loop) {
        case FmaLoop::sign: return out << "sign";
        case FmaLoop::pipelined: return out << "pipelined";
        case FmaLoop::checked: return out << "checked";
        case FmaLoop::guarded: return out << "guarded";
        case FmaLoop::hardware: return out << "hardware";
    }
    return out << "FmaLoop(" << static_cast<int>(loop) << ")";
}

}  // namespace quenoril::detail

namespace quenoril::test {
namespace {

using detail::FmaLoop;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double below(double v) { return std::nextafter(v, 0.0); }
double above(double v) { return std::nextafter(v, inf); }

double total_of(const std::vector<double>& w) {
    double total = +0.0;
    for (double v : w) total = total + v;
    return total;
}

// The choice for ranking the rows [row_begin, row_end) of y (the sample's own points when y is
// empty) against the sample x (column-major, p coordinates) with weights w.
detail::FmaChoice choice(const std::vector<double>& x, const std::vector<double>& w, std::size_t p,
                         const std::vector<double>& y = {}, std::size_t row_begin = 0,
                         std::size_t row_end = 0) {
    const bool own = y.empty();
    const std::vector<double>& points = own ? x : y;
    const std::size_t ldy = points.size() / p;
    const detail::RankProblem problem{x.data(),      w.data(), w.size(),  p,
                                      points.data(), ldy,      row_begin, row_end ? row_end : ldy,
                                      total_of(w),   nullptr,  0,         nullptr};
    return detail::choose_fma_loop(problem);
}

FmaLoop loop(const std::vector<double>& x, const std::vector<double>& w, std::size_t p,
             const std::vector<double>& y = {}) {
    return choice(x, w, p, y).loop;
}

struct LoopCase {
    const char* name;
    std::vector<double> x;  // two coordinates, column-major: n = w.size()
    std::vector<double> w;
    FmaLoop loop;
};

TEST(FmaWindow, EdgesOfTheWindow) {
    const std::vector<double> ordinary = {0.5, -1.25, 3.0, 2.0, 0.0, -4.0};
    const std::vector<double> ones = {1, 1, 1};
    const double top = below(0x1p190);
    // Sums that land on an edge, each exact: 3 * 2^-200 - 2^-199 = 2^-200; 3 * 2^-200 less the
    // double after 2^-199, 2^-199 + 2^-251, is 2^-200 - 2^-251; 2^200 + 2^148 is the double
    // after 2^200.
    const std::vector<LoopCase> cases = {
        {"ordinary data", ordinary, {1, 2, 3}, FmaLoop::pipelined},
        {"negative total", ordinary, {-1, -2, -3}, FmaLoop::pipelined},
        {"zeros of both signs", {+0.0, -0.0, 1.0, -0.0, +0.0, 2.0}, ones, FmaLoop::pipelined},
        // The weights: 0 or |w| in [2^-200, 2^200], else the per-point checks.
        {"zero weights of both signs", ordinary, {+0.0, -0.0, 1}, FmaLoop::pipelined},
        {"weight 2^-200", ordinary, {0x1p-200, 1, 1}, FmaLoop::pipelined},
        {"weight just below 2^-200", ordinary, {below(0x1p-200), 1, 1}, FmaLoop::checked},
        {"subnormal weight", ordinary, {0x1p-1074, 1, 1}, FmaLoop::checked},
        {"weight -2^200", ordinary, {-0x1p200, 1, 1}, FmaLoop::pipelined},
        {"weight just above 2^200", ordinary, {above(0x1p200), -0x1p200, 1}, FmaLoop::checked},
        {"infinite weight", ordinary, {inf, 1, 1}, FmaLoop::hardware},
        {"NaN weight", ordinary, {nan, 1, 1}, FmaLoop::hardware},
        // The total: |S| in [2^-200, 2^200], else the hardware divisions for the whole call.
        {"total 2^-200", ordinary, {0x3p-200, -0x1p-199, 0.0}, FmaLoop::pipelined},
        {"total below 2^-200", ordinary, {0x3p-200, -0x1.0000000000001p-199, 0}, FmaLoop::hardware},
        {"total 2^200", ordinary, {0x1p199, 0x1p199, 0.0}, FmaLoop::pipelined},
        {"total just above 2^200", ordinary, {0x1p200, 0x1p148, 0.0}, FmaLoop::hardware},
        {"weights that cancel", ordinary, {1, -1, 0}, FmaLoop::hardware},
        // The coordinates: finite, 0 or |x| in [2^-147, 2^190), else the per-pair checks.
        {"coordinate 2^-147", {0x1p-147, -0x1p-147, 1, 0, 2, 3}, ones, FmaLoop::pipelined},
        {"just below 2^-147", {1, below(0x1p-147), 1, 0, 2, 3}, ones, FmaLoop::checked},
        {"largest below 2^190", {1, 2, 3, top, 0, -top}, ones, FmaLoop::pipelined},
        {"coordinate 2^190", {1, 2, 3, 0, -0x1p190, 1}, ones, FmaLoop::checked},
        {"infinite coordinate", {1, 2, 3, 0, inf, 1}, ones, FmaLoop::checked},
        {"NaN coordinate", {1, 2, nan, 0, 4, 1}, ones, FmaLoop::checked},
        // Non-zero coordinates below 2^-247 (the only source of differences below 2^-300):
        // each difference checked too.
        {"coordinate 2^-247", {1, 2, 3, 0x1p-247, 0, 1}, ones, FmaLoop::checked},
        {"just below 2^-247", {1, 2, 3, -below(0x1p-247), 0, 1}, ones, FmaLoop::guarded},
        {"subnormal coordinate", {0x1p-1074, 2, 3, 0, 0, 1}, ones, FmaLoop::guarded},
        {"tiny and past 2^190 both", {0x1p-300, 2, 3, 0, 0x1p190, 1}, ones, FmaLoop::guarded},
        {"tiny, with the total outside", {0x1p-300, 2, 3, 0, 0, 1}, {1, -1, 0}, FmaLoop::hardware},
    };
    for (const LoopCase& c : cases) {
        EXPECT_EQ(loop(c.x, c.w, 2), c.loop) << c.name;
    }
}

TEST(FmaWindow, OneCoordinateTakesTheSignKernelInsideItsWindow) {
    EXPECT_EQ(loop({0.5, -1.25, 3.0}, {1, 2, 3}, 1), FmaLoop::sign);
    // Outside the sign kernel's window, the FMA loops' own choice.
    EXPECT_EQ(loop({2.0, 2.0, 2.0}, {1, 2, 3}, 1), FmaLoop::pipelined) << "all points equal";
    EXPECT_EQ(loop({0x1p511, 1.0, 2.0}, {1, 2, 3}, 1), FmaLoop::checked) << "2^511";
    EXPECT_EQ(loop({0x1p-1074, 1.0, 2.0}, {1, 2, 3}, 1), FmaLoop::guarded) << "subnormal";
    EXPECT_EQ(loop({0.5, -1.25, 3.0}, {1, -1, 0}, 1), FmaLoop::hardware) << "zero total";
}

TEST(FmaWindow, QueryPointsAreScannedToo) {
    // The points ranked play x_j: their coordinates count as the sample's do, but only the rows
    // ranked, and the sample's own points (y = x) are not scanned twice.
    const std::vector<double> x = {0.5, -1.25, 3.0, 2.0, 0.0, -4.0}, w = {1, 2, 3};
    EXPECT_EQ(loop(x, w, 2, {7.0, 0.5, -1.0, 2.0}), FmaLoop::pipelined);
    EXPECT_EQ(loop(x, w, 2, {7.0, 0.5, 0x1p190, 2.0}), FmaLoop::checked) << "2^190";
    EXPECT_EQ(loop(x, w, 2, {7.0, 0.5, nan, 2.0}), FmaLoop::checked) << "NaN";
    EXPECT_EQ(loop(x, w, 2, {7.0, 0x1p-1074, 1.0, 2.0}), FmaLoop::guarded) << "subnormal";
    EXPECT_EQ(loop({0.5, inf, 1.0, 2.0}, {1, 1}, 2, {7.0, 0.5, 1.0, 2.0}), FmaLoop::checked)
        << "the sample past the window";
    // Rows 1 and 2 of three ranked: row 0's 2^190 and row 0's subnormal are not among them.
    const std::vector<double> y = {0x1p190, 1.0, 2.0, 0x1p-1074, 3.0, 4.0};
    EXPECT_EQ(choice(x, w, 2, y, 1, 3).loop, FmaLoop::pipelined);
    EXPECT_EQ(choice(x, w, 2, y, 0, 2).loop, FmaLoop::guarded);
}

TEST(FmaWindow, TheDivisorIsTheTotalsMagnitudeAndSign) {
    const std::vector<double> x = {0.5, -1.25, 3.0, 2.0, 0.0, -4.0};
    const detail::FmaChoice negative = choice(x, {-1, -2, -3}, 2);
    EXPECT_EQ(negative.divisor.magnitude, 6.0);
    EXPECT_EQ(negative.divisor.reciprocal, 1.0 / 6.0);
    EXPECT_EQ(negative.divisor.sign, -1.0);
    const detail::FmaChoice checked = choice(x, {0x1p-1074, 1, 3}, 2);
    EXPECT_EQ(checked.loop, FmaLoop::checked);
    EXPECT_EQ(checked.divisor.magnitude, 4.0);
    EXPECT_EQ(checked.divisor.reciprocal, 0.25);
    EXPECT_EQ(checked.divisor.sign, 1.0);
}

TEST(FmaWindow, OnlyRoundingToNearestWithoutFlushing) {
    const std::vector<double> x = {0.5, -1.25, 3.0, 2.0, 0.0, -4.0}, w = {1, 2, 3};
    for (const FpEnvironment& env : fp_environments()) {
        ScopedFpEnvironment scoped(env);
        const bool nearest =
            env.rounding == FE_TONEAREST && !env.flush_results && !env.flush_operands;
        EXPECT_EQ(loop(x, w, 2), nearest ? FmaLoop::pipelined : FmaLoop::hardware) << env.name;
        EXPECT_EQ(loop({0.5, -1.25, 3.0}, w, 1), nearest ? FmaLoop::sign : FmaLoop::hardware)
            << env.name;
    }
}

}  // namespace
}  // namespace quenoril::test
