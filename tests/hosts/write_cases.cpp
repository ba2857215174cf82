// Writes the table of cases (tests/support/cases.cpp) as text for the R and Python tests, so
// that every host checks the one table. Each binary64 value is written as the 16 hexadecimal
// digits of its bit pattern, so NaN, infinities and the sign of zero survive exactly.
// Usage: quenoril_write_cases <output file>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "support/bits.hpp"
#include "support/cases.hpp"

namespace {

void write_values(std::FILE* out, const std::vector<double>& values) {
    const char* separator = "";
    for (double v : values) {
        std::fprintf(out, "%s%016" PRIx64, separator, quenoril::test::bits_of(v));
        separator = " ";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    const auto& cases = quenoril::test::rank_cases();
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "# The table of cases of tests/support/cases.cpp, one case per line, fields\n"
                 "# separated by tabs: name, n, p, x (column-major), w, expected (column-major).\n"
                 "# Values are the bit patterns of binary64 numbers in hexadecimal.\n"
                 "cases\t%zu\n",
                 cases.size());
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
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
