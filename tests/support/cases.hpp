// The table of cases with known results, and the checks every entry path of the library runs:
// the kernel called directly, the module loaded at run time, and the module on other CPUs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quenoril::test {

// Same shape as the kernel: x, w, n, p, r.
using RankFn = std::function<void(const double*, const double*, std::int32_t, std::int32_t,
                                  double*)>;

struct RankCase {
    std::string name;
    std::int32_t n;
    std::int32_t p;
    std::vector<double> x;         // column-major, n*p
    std::vector<double> w;         // n
    std::vector<double> expected;  // column-major, n*p
};

const std::vector<RankCase>& rank_cases();

// Each table case, bit for bit, with exactly sized arrays.
void expect_rank_cases(const RankFn& ranks);

// r is x: row j must be stored before point j + 1 is read.
void expect_in_place_is_sequential(const RankFn& ranks);

// Counts of zero or below leave r untouched; with n <= 0 neither x nor w is read, with
// p <= 0 x is not read.
void expect_invalid_counts_do_nothing(const RankFn& ranks);

// n >= 1 and p <= 0: the weight total is still formed, so its flags are raised (as the
// reference loop raises them), and nothing but w is read, nothing written.
void expect_weight_total_flags_without_coordinates(const RankFn& ranks);

// Samples of every generator (support/sample_generators.hpp) in shapes of up to 40 points and
// 24 coordinates against the reference loop.
void expect_matches_reference(const RankFn& ranks, std::uint64_t seed);

}  // namespace quenoril::test
