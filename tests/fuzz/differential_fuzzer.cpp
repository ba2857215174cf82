// libFuzzer target: every path the CPU supports against the reference loop, on inputs decoded
// from the fuzzer's bytes, under each rounding mode. Traps on the first difference in bits
// (NaN equal to NaN) or in the invalid, divide-by-zero and overflow flags, and on a span of
// rows (chosen by the input) whose ranks differ from those rows of the whole call; and the
// same for query points (decoded after the sample) against the reference's query form.
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "dispatch.hpp"
#include "support/bits.hpp"
#include "support/kernel_paths.hpp"
#include "support/reference.hpp"

namespace {

// A cursor over the fuzzer's input, which it reads but does not own. Every read consumes bytes in
// order, so the sequence of calls in the target fixes what each byte means; reordering them
// changes what a saved input decodes to.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Past the end this keeps returning 0, so any input decodes to a full problem. An empty one
    // gives n = 1, p = 1 and the first rounding mode, with every value -7.0.
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    // One value: mostly short binary fractions (so that points coincide and ties occur),
    // sometimes an edge value, sometimes any 64-bit pattern.
    double value() {
        const std::uint8_t tag = byte();
        // Tags 0 to 223 give multiples of 1/16 from -7.0 to 6.9375, all exact in binary; tag 112
        // gives zero.
        if (tag < 224) return (static_cast<int>(tag) - 112) / 16.0;
        // Tags 224 to 239 map onto indices 0 to 15, so the bounds here and the table's size must
        // change together.
        if (tag < 240) return edge_values[tag - 224];
        std::uint64_t bits = 0;
        // The first byte read ends up most significant; bytes missing at the end of the input
        // count as zero.
        for (int i = 0; i < 8; ++i) bits = bits << 8 | byte();
        return quenoril::test::from_bits(bits);
    }

private:
    // Some entries straddle limits: 1e154 squared is still finite while -1e155 squared overflows,
    // and the two hexadecimal values are the neighbours of 2.0 on either side.
    static constexpr double edge_values[16] = {
        +0.0, -0.0, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max(), 1e154, -1e155, 1e-162, -1.4e-162, 0x1.fffffffffffffp0,
        0x1.0000000000001p1, 3.0, -0.1};
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

constexpr int rounding_modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

void expect_same(const char* path, const char* what, int n, int p, int mode,
                 const std::vector<double>& expected, const std::vector<double>& actual) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!quenoril::test::same_bits(expected[i], actual[i])) {
            std::fprintf(stderr, "%s: %s n=%d p=%d mode=%d element %zu: expected %s, got %s\n",
                         path, what, n, p, mode, i, quenoril::test::describe(expected[i]).c_str(),
                         quenoril::test::describe(actual[i]).c_str());
            __builtin_trap();
        }
    }
}

void expect_flags(const char* path, const char* what, int n, int p, int mode, int flags,
                  int expected) {
    // Equality works both ways: a flag the reference raised and the path did not fails just like
    // an extra one.
    if (flags != expected) {
        std::fprintf(stderr, "%s: %s n=%d p=%d mode=%d: flags %#x, expected %#x\n", path, what, n,
                     p, mode, flags, expected);
        __builtin_trap();
    }
}
// Inexact and underflow are left out, so paths may differ in those without a trap.
constexpr int watched_flags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const std::int32_t n = 1 + in.byte() % 40;
    const std::int32_t p = 1 + in.byte() % 20;
    const int mode = rounding_modes[in.byte() % 4];
    std::vector<double> x(static_cast<std::size_t>(n) * p), w(n);
    for (double& v : x) v = in.value();
    for (double& v : w) v = in.value();
    // The span is never empty and stays inside the sample: with n = 10 and row_begin = 7, the
    // remainder is 0 to 2 and row_end is 8 to 10.
    const std::int32_t row_begin = in.byte() % n;
    const std::int32_t row_end = row_begin + 1 + in.byte() % (n - row_begin);
    const std::int32_t m = 1 + in.byte() % 40;
    std::vector<double> y(static_cast<std::size_t>(m) * p);
    for (double& v : y) v = in.value();

    const int saved_mode = std::fegetround();
    std::fesetround(mode);
    std::vector<double> expected(x.size()), actual(x.size());
    // The flags are sticky, so they are cleared before each computation and read straight after
    // it; otherwise one call's flags would be charged to the next.
    std::feclearexcept(FE_ALL_EXCEPT);
    quenoril::test::reference_ranks(x.data(), w.data(), n, p, expected.data());
    const int expected_flags = std::fetestexcept(watched_flags);
    std::vector<double> expected_at(y.size()), actual_at(y.size());
    std::feclearexcept(FE_ALL_EXCEPT);
    quenoril::test::reference_ranks_at(x.data(), w.data(), n, p, y.data(), m, expected_at.data());
    const int expected_at_flags = std::fetestexcept(watched_flags);

    for (const quenoril::detail::RankPath* path : quenoril::test::all_paths()) {
        // Running a path the CPU lacks could stop on an illegal instruction, which would look like
        // a finding.
        if (!quenoril::test::supported(*path)) continue;
        std::feclearexcept(FE_ALL_EXCEPT);
        quenoril::test::ranks_on_path(*path, x.data(), w.data(), n, p, actual.data());
        const int flags = std::fetestexcept(watched_flags);
        expect_same(path->name, "all rows", n, p, mode, expected, actual);
        expect_flags(path->name, "all rows", n, p, mode, flags, expected_flags);

        std::feclearexcept(FE_ALL_EXCEPT);
        quenoril::test::query_ranks_on_path(*path, x.data(), w.data(), n, p, y.data(), m,
                                            actual_at.data());
        const int at_flags = std::fetestexcept(watched_flags);
        expect_same(path->name, "query points", n, p, mode, expected_at, actual_at);
        expect_flags(path->name, "query points", n, p, mode, at_flags, expected_at_flags);

        const auto rows = static_cast<std::size_t>(row_end - row_begin);
        std::vector<double> span(rows * p);
        quenoril::test::row_ranks_on_path(*path, x.data(), w.data(), n, p, row_begin, row_end,
                                          span.data());
        for (std::size_t i = 0; i < span.size(); ++i) {
            // Converts a column-major index in the span to one in the whole result. With n = 10
            // and rows 7 to 9, element 4 is span row 1 of column 1, so 7 + 1 + 10 = 18.
            const std::size_t whole = row_begin + i % rows + i / rows * n;
            if (!quenoril::test::same_bits(expected[whole], span[i])) {
                std::fprintf(stderr, "%s: n=%d p=%d mode=%d rows [%d, %d) element %zu: expected "
                             "%s, got %s\n", path->name, n, p, mode, row_begin, row_end, i,
                             quenoril::test::describe(expected[whole]).c_str(),
                             quenoril::test::describe(span[i]).c_str());
                __builtin_trap();
            }
        }
    }
    // The rounding mode outlives this call, so it is put back before control returns to the
    // fuzzer.
    std::fesetround(saved_mode);
    return 0;
}
