// When a call at p = 1 may take the sign kernel: the window on x at both edges, the weights,
// the total, and the floating-point environment. The differential test shows that the bits
// are the plain loop's on both sides of every edge; this one shows where the edges are.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "machine.hpp"
#include "paths/sign_window.hpp"
#include "support/fp_environment.hpp"

namespace quenoril::test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double low = 0x1p-459;                 // smallest non-zero |x| inside
constexpr double high = 0x1.fffffffffffffp510;   // largest |x| inside

struct WindowCase {
    const char* name;
    std::vector<double> x;
    std::vector<double> w;
    bool allowed;
};

// Whether the call may take the sign kernel for rows [row_begin, row_end) of the sample (all
// rows if omitted).
bool allowed(const std::vector<double>& x, const std::vector<double>& w, std::size_t p = 1,
             std::size_t row_begin = 0, std::size_t row_end = 0) {
    double total = +0.0;
    for (double v : w) total = total + v;
    if (row_end == 0) row_end = w.size();
    const detail::RankProblem problem{x.data(), w.data(), w.size(), p,       x.data(),
                                      w.size(), row_begin, row_end, total, nullptr,
                                      0,        nullptr};
    return detail::sign_kernel_allowed(problem);
}

// Whether a call that ranks the points y against the sample x (p = 1) may take it.
bool allowed_at(const std::vector<double>& x, const std::vector<double>& w,
                const std::vector<double>& y) {
    double total = +0.0;
    for (double v : w) total = total + v;
    const detail::RankProblem problem{x.data(), w.data(), w.size(), 1,     y.data(), y.size(),
                                      0,        y.size(), total,    nullptr, 0,      nullptr};
    return detail::sign_kernel_allowed(problem);
}

TEST(SignWindow, EdgesOfTheWindow) {
    const std::vector<WindowCase> cases = {
        {"ordinary values", {0.5, -1.25, 3.0}, {1, 2, 3}, true},
        {"zeros of both signs among them", {+0.0, -0.0, 1.0}, {1, 1, 1}, true},
        {"smallest magnitude inside", {low, -low, 0.0}, {1, 1, 1}, true},
        {"just below it", {std::nextafter(low, 0.0), 1.0}, {1, 1}, false},
        {"just below it, negative", {1.0, -std::nextafter(low, 0.0)}, {1, 1}, false},
        {"subnormal", {1.0, 0x1p-1074}, {1, 1}, false},
        {"largest magnitude inside", {high, -high}, {1, 1}, true},
        {"2^511", {0x1p511, 1.0}, {1, 1}, false},
        {"-2^511", {-0x1p511, 1.0}, {1, 1}, false},
        {"infinite coordinate", {inf, 1.0}, {1, 1}, false},
        {"NaN coordinate", {1.0, nan}, {1, 1}, false},
        {"all points equal", {2.0, 2.0, 2.0}, {1, 1, 1}, false},
        {"only zeros of both signs", {+0.0, -0.0}, {1, 1}, false},
        {"one point", {2.0}, {1}, false},
        {"two distinct values after equal ones", {2.0, 2.0, 3.0}, {1, 1, 1}, true},
        {"zero and negative weights", {1.0, 2.0, 3.0}, {0.0, -1.0, 3.0}, true},
        {"negative total", {1.0, 2.0}, {-1.0, -2.0}, true},
        {"infinite weight", {1.0, 2.0}, {inf, 1.0}, false},
        {"NaN weight", {1.0, 2.0}, {nan, 1.0}, false},
        {"weights that cancel", {1.0, 2.0}, {1.0, -1.0}, false},
        {"total that overflows", {1.0, 2.0}, {0x1.fffffffffffffp1023, 0x1.fffffffffffffp1023}, false},
        {"quotient that overflows (the plain loop forms it too)", {1.0, 2.0, 3.0}, {0x1p1000, -0x1p1000, 0x1p-100}, true},
    };
    for (const WindowCase& c : cases) {
        EXPECT_EQ(allowed(c.x, c.w), c.allowed) << c.name;
    }
    EXPECT_FALSE(allowed({1.0, 2.0, 3.0, 4.0}, {1, 1}, 2)) << "two coordinates";
    // The rows ranked must hold two distinct values: ranking only rows equal to each other,
    // the plain loop never divides the weights of the points equal to them.
    EXPECT_FALSE(allowed({2.0, 2.0, 3.0}, {1, 1, 1}, 1, 0, 2)) << "rows 0 and 1";
    EXPECT_TRUE(allowed({2.0, 2.0, 3.0}, {1, 1, 1}, 1, 1, 3)) << "rows 1 and 2";
    EXPECT_FALSE(allowed({2.0, 2.0, 3.0}, {1, 1, 1}, 1, 2, 3)) << "row 2 alone";
}

TEST(SignWindow, QueryPointsAreInsideToo) {
    // The points ranked play x_j: the window holds for them as for the sample, and it is they
    // that must hold two distinct values (every sample point then differs from one of them).
    const std::vector<double> x = {0.5, -1.25, 3.0}, w = {1, 2, 3};
    EXPECT_TRUE(allowed_at(x, w, {7.0, 0.5}));
    EXPECT_TRUE(allowed_at(x, w, {low, -high, 0.0}));
    EXPECT_FALSE(allowed_at(x, w, {1.0, 0x1p511})) << "a query point past the window";
    EXPECT_FALSE(allowed_at(x, w, {std::nextafter(low, 0.0), 1.0})) << "below it";
    EXPECT_FALSE(allowed_at(x, w, {1.0, nan})) << "a NaN query point";
    EXPECT_FALSE(allowed_at(x, w, {4.0, 4.0})) << "the query points all equal";
    EXPECT_FALSE(allowed_at(x, w, {0.5})) << "one query point, equal to a sample point";
    EXPECT_FALSE(allowed_at({0.5, inf}, {1, 1}, {1.0, 2.0})) << "the sample past the window";
}

TEST(SignWindow, OnlyRoundingToNearestWithoutFlushing) {
    for (const FpEnvironment& env : fp_environments()) {
        ScopedFpEnvironment scoped(env);
        const bool nearest =
            env.rounding == FE_TONEAREST && !env.flush_results && !env.flush_operands;
        EXPECT_EQ(detail::rounds_to_nearest_without_flushing(), nearest) << env.name;
        EXPECT_EQ(allowed({0.5, -1.25, 3.0}, {1, 2, 3}), nearest) << env.name;
    }
}

}  // namespace
}  // namespace quenoril::test
