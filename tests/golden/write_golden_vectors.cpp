// Writes the golden vector file: the table of cases, every tail length of the vector blocks,
// and special values at points that land in a block, a single vector and a single lane. The
// inputs come from fixed seeds and the expected bits from the plain reference loop, so the
// output depends on this program's inputs only; the test golden_file_unchanged regenerates it
// and compares it with the committed file byte for byte.
//
// Usage: quenoril_write_golden_vectors <file>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "golden/golden_vectors.hpp"
#include "support/bits.hpp"
#include "support/cases.hpp"
#include "support/random_samples.hpp"
#include "support/reference.hpp"

namespace quenoril::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Coordinate counts whose blocks differ in shape (1 and 2: four vectors per block, 3: three,
// 8: four on the FMA path and two elsewhere, all as fixed-size locals; 9 and 17: four, in
// working storage). A block holds at most 32 points (four vectors of eight lanes), so the
// points 1 to 33 give every remainder of every block and lane count; the small p sweep every
// count up to 40 (remainders after whole blocks), and the wider ones, whose lines are long,
// add 40 only.
constexpr std::int32_t sweep_coordinates[] = {1, 2, 3, 8, 9, 17};
constexpr std::int32_t sweep_points = 40;

// Special values, put into an ordinary sample of 11 points in 3 coordinates at point 0 (in a
// whole block on the two-lane paths), 7 (a single vector) and 10 (a single lane). They are
// given as bit patterns: see cmake/reproducers/frounding_math_table.cpp.
struct Special {
    const char* name;
    std::uint64_t bits;
    bool weight;  // replaces a weight rather than a coordinate
};
constexpr Special specials[] = {
    {"NaN coordinate", 0x7ff8000000000000, false},
    {"+inf coordinate", 0x7ff0000000000000, false},
    {"-inf coordinate", 0xfff0000000000000, false},
    {"-0 coordinate", 0x8000000000000000, false},
    {"coordinate whose squares overflow", 0x6974e718d7d7625a, false},   // 1e200
    {"coordinate whose squares underflow", 0x1ca3529ba7d19eaf, false},  // 1e-170
    {"smallest subnormal coordinate", 0x0000000000000001, false},
    {"largest coordinate", 0x7fefffffffffffff, false},
    {"smallest normal coordinate, negative", 0x8010000000000000, false},
    {"NaN weight", 0x7ff8000000000000, true},
    {"+inf weight", 0x7ff0000000000000, true},
    {"-inf weight", 0xfff0000000000000, true},
    {"-0 weight", 0x8000000000000000, true},
    {"largest weight", 0x7fefffffffffffff, true},
    {"smallest subnormal weight", 0x0000000000000001, true},
};
constexpr std::int32_t special_points[] = {0, 7, 10};

void append_bits(std::string& out, double v) {
    const std::uint64_t bits = bits_of(v);
    static const char digits[] = "0123456789abcdef";
    out += ' ';
    for (int shift = 60; shift >= 0; shift -= 4) out += digits[(bits >> shift) & 0xF];
}

void append_values(std::string& out, const char* tag, const std::vector<double>& values) {
    out += tag;
    for (double v : values) append_bits(out, v);
    out += '\n';
}

// A NaN that the arithmetic makes carries the machine's default NaN (x86-64: sign set, ARM:
// sign clear), and the ranks compare any NaN equal to any other; written as one pattern, the
// file is the same whichever machine wrote it.
std::vector<double> with_one_nan(std::vector<double> values) {
    for (double& v : values) {
        if (v != v) v = nan;
    }
    return values;
}

// One record: the sample and the reference ranks of its first m points for every m listed.
void append_sample(std::string& out, const GoldenSample& s, const std::vector<std::int32_t>& ms) {
    out += "sample " + s.name + "\n";
    out += "n " + std::to_string(s.n) + " p " + std::to_string(s.p) + "\n";
    append_values(out, "x", s.x);
    append_values(out, "w", s.w);
    std::vector<double> x, w;
    for (std::int32_t m : ms) {
        leading_points(s, m, x, w);
        std::vector<double> r(x.size());
        reference_ranks(x.data(), w.data(), m, s.p, r.data());
        append_values(out, ("r " + std::to_string(m)).c_str(), with_one_nan(r));
    }
}

GoldenSample from(const std::string& name, const Sample& s) {
    return {name, s.n, s.p, s.x, s.w, {}};
}

std::string golden_file() {
    std::string out =
        "# Golden vectors of wtdr_: inputs and the bits of their ranks. Written by\n"
        "# tests/golden/write_golden_vectors.cpp from fixed seeds, with the expected bits from\n"
        "# the plain reference loop; do not edit. Format: tests/golden/golden_vectors.hpp.\n";

    for (const RankCase& c : rank_cases()) {
        append_sample(out, {"table: " + c.name, c.n, c.p, c.x, c.w, {}}, {c.n});
    }

    SplitMix64 rng(0x601de2);
    std::vector<std::int32_t> every_count, short_sweep;
    for (std::int32_t m = 1; m <= sweep_points; ++m) {
        every_count.push_back(m);
        if (m <= 33 || m == sweep_points) short_sweep.push_back(m);
    }
    for (std::int32_t p : sweep_coordinates) {
        // Short binary fractions (ties, coincident points) and wide exponents (overflowing
        // and underflowing squares, subnormals) alternate from one coordinate count to the next.
        const Mix mix = p % 2 ? Mix::wide : Mix::ordinary;
        const char* mix_name = mix == Mix::wide ? "wide" : "ordinary";
        append_sample(out, from("tails: " + std::string(mix_name) + ", p " + std::to_string(p),
                                random_sample(rng, sweep_points, p, mix)),
                      p <= 3 ? every_count : short_sweep);
    }

    const Sample base = random_sample(rng, 11, 3, Mix::ordinary);
    for (const Special& special : specials) {
        for (std::int32_t point : special_points) {
            Sample s = base;
            const double value = from_bits(special.bits);
            if (special.weight) {
                s.w[point] = value;
            } else {
                s.x[point + (point % 3) * s.n] = value;
            }
            append_sample(out, from(std::string(special.name) + " at point " + std::to_string(point), s),
                          {s.n});
        }
    }
    return out;
}

}  // namespace
}  // namespace quenoril::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    const std::string text = quenoril::test::golden_file();
    // Binary mode: '\n' line ends on every platform.
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
