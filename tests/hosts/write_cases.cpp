// Writes, as text for the R and Python tests, the table of cases (tests/support/cases.cpp), so
// that every host checks the one table, and samples of every generator
// (tests/support/sample_generators.cpp) with the reference loop's ranks, so that a host
// compares with the tests' one plain loop rather than with a loop of its own. Each binary64
// value is written as the 16 hexadecimal digits of its bit pattern, so NaN, infinities and the
// sign of zero survive exactly.
// Usage: quenoril_write_cases <cases file> <samples file>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "support/bits.hpp"
#include "support/cases.hpp"
#include "support/reference.hpp"
#include "support/sample_generators.hpp"

namespace {

void write_values(std::FILE* out, const std::vector<double>& values) {
    const char* separator = "";
    for (double v : values) {
        std::fprintf(out, "%s%016" PRIx64, separator, quenoril::test::bits_of(v));
        separator = " ";
    }
}

bool write(const char* path, const char* what, const std::vector<quenoril::test::RankCase>& cases) {
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::perror(path);
        return false;
    }
    std::fprintf(out,
                 "# %s, one case per line, fields separated by tabs: name, n, p,\n"
                 "# x (column-major), w, expected (column-major).\n"
                 "# Values are the bit patterns of binary64 numbers in hexadecimal.\n"
                 "cases\t%zu\n",
                 what, cases.size());
    for (const auto& c : cases) {
        std::fprintf(out, "%s\t%" PRId32 "\t%" PRId32 "\t", c.name.c_str(), c.n, c.p);
        write_values(out, c.x);
        std::fputc('\t', out);
        write_values(out, c.w);
        std::fputc('\t', out);
        write_values(out, c.expected);
        std::fputc('\n', out);
    }
    if (std::fclose(out) != 0) {
        std::perror(path);
        return false;
    }
    return true;
}

// A few samples of every generator, in shapes of up to 24 points and 11 coordinates.
std::vector<quenoril::test::RankCase> generated_samples() {
    using namespace quenoril::test;
    std::vector<RankCase> cases;
    for (const LabelledSample& s :
         draw_samples(every_shape({1, 2, 3, 5, 8, 17, 24}, {1, 2, 3, 5, 11}), 20261222)) {
        const Sample& sample = s.sample;
        std::vector<double> expected(sample.x.size());
        reference_ranks(sample.x.data(), sample.w.data(), sample.n, sample.p, expected.data());
        cases.push_back({s.label, sample.n, sample.p, sample.x, sample.w, expected});
    }
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <cases file> <samples file>\n", argv[0]);
        return 2;
    }
    const bool written =
        write(argv[1], "The table of cases of tests/support/cases.cpp",
              quenoril::test::rank_cases()) &&
        write(argv[2], "Samples of tests/support/sample_generators.cpp with the reference ranks",
              generated_samples());
    return written ? 0 : 1;
}
