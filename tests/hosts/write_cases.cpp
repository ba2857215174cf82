// Writes, as text for the R and Python tests, the table of cases (tests/support/cases.cpp), so
// that every host checks the one table, and samples of every generator
// (tests/support/sample_generators.cpp) with the reference loop's ranks, so that a host
// compares with the tests' one plain loop rather than with a loop of its own. Each binary64
// value is written as the 16 hexadecimal digits of its bit pattern, so NaN, infinities and the
// sign of zero survive exactly. A third file holds query cases: a sample, points to rank
// against it (inside, outside and on the sample: tests/support/query_points.hpp), the
// reference loop's ranks at them and the spatial depth 1 - |r| formed from those ranks.
// Usage: quenoril_write_cases <cases file> <samples file> <query cases file>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "support/bits.hpp"
#include "support/cases.hpp"
#include "support/query_points.hpp"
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

// The spatial depth at each query point from its ranks: 1 - sqrt(((+0 + r_0^2) + r_1^2) ...),
// every operation rounded in binary64, in coordinate order.
std::vector<double> depths(const std::vector<double>& ranks, std::int32_t m, std::int32_t p) {
    std::vector<double> depth(static_cast<std::size_t>(m));
    for (std::int32_t j = 0; j < m; ++j) {
        double q = +0.0;
        for (std::int32_t c = 0; c < p; ++c) {
            const double v = ranks[static_cast<std::size_t>(c) * m + j];
            q = q + v * v;
        }
        depth[j] = 1.0 - std::sqrt(q);
    }
    return depth;
}

// Query cases of every generator: n sample points, m query points, p coordinates.
bool write_queries(const char* path) {
    using namespace quenoril::test;
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::perror(path);
        return false;
    }
    struct Shape3 {
        std::int32_t n, m, p;
    };
    const Shape3 shapes[] = {{1, 3, 2}, {5, 1, 1}, {8, 13, 2}, {17, 9, 3}, {24, 5, 5}};
    std::fprintf(out,
                 "# Query cases, one per line, fields separated by tabs: name, n, p, m,\n"
                 "# x (n-by-p, column-major), w, y (m-by-p), the ranks at y (m-by-p), the depths (m).\n"
                 "# Values are the bit patterns of binary64 numbers in hexadecimal.\n"
                 "cases\t%zu\n",
                 sample_generators().size() * std::size(shapes));
    for (const SampleGenerator& generator : sample_generators()) {
        SplitMix64 rng(20261226 ^ std::hash<std::string>{}(generator.name));
        for (const Shape3& shape : shapes) {
            const QueryCase q = draw_query(generator, rng, shape.n, shape.m, shape.p);
            const Sample& s = q.sample;
            std::vector<double> ranks(q.y.size());
            reference_ranks_at(s.x.data(), s.w.data(), s.n, s.p, q.y.data(), q.m, ranks.data());
            std::fprintf(out, "%s, n=%d m=%d p=%d\t%d\t%d\t%d\t", generator.name, s.n, q.m,
                         s.p, s.n, s.p, q.m);
            const std::vector<double>* fields[] = {&s.x, &s.w, &q.y, &ranks};
            for (const std::vector<double>* v : fields) {
                write_values(out, *v);
                std::fputc('\t', out);
            }
            write_values(out, depths(ranks, q.m, s.p));
            std::fputc('\n', out);
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <cases file> <samples file> <query cases file>\n",
                     argv[0]);
        return 2;
    }
    const bool written =
        write(argv[1], "The table of cases of tests/support/cases.cpp",
              quenoril::test::rank_cases()) &&
        write(argv[2], "Samples of tests/support/sample_generators.cpp with the reference ranks",
              generated_samples()) &&
        write_queries(argv[3]);
    return written ? 0 : 1;
}
