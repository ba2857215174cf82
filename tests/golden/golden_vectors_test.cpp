// The golden vector file, bit for bit (NaN equal to NaN, the sign of zero counted): through
// every rank path of the internal library, and through wtdr_ of the module.
// Usage: quenoril_golden_vectors_test [gtest options] [path/to/golden_vectors.txt]
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "golden/golden_vectors.hpp"
#include "paths/problem.hpp"
#include "quenoril.h"
#include "support/bits.hpp"
#include "support/cases.hpp"
#include "support/paths.hpp"

namespace quenoril::test {
namespace {

std::string golden_path = QUENORIL_GOLDEN_VECTORS;

// Reads "<tag> v v v ..." into values; false if the line does not start with the tag.
bool read_values(const std::string& line, const char* tag, std::vector<double>& values,
                 std::int32_t* count = nullptr) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word != tag) return false;
    if (count != nullptr && !(in >> *count)) return false;
    values.clear();
    while (in >> word) {
        if (word.size() != 16) return false;
        char* end = nullptr;
        const std::uint64_t bits = std::strtoull(word.c_str(), &end, 16);
        if (*end != '\0') return false;
        values.push_back(from_bits(bits));
    }
    return true;
}

// The whole file, or a failure naming the line that does not parse.
::testing::AssertionResult read_golden(const std::string& path, std::vector<GoldenSample>& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return ::testing::AssertionFailure() << "cannot open " << path;
    std::string line;
    int number = 0;
    auto bad = [&](const char* what) {
        return ::testing::AssertionFailure() << path << ":" << number << ": " << what;
    };
    while (std::getline(file, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("sample ", 0) == 0) {
            out.push_back({line.substr(7), 0, 0, {}, {}, {}});
            continue;
        }
        if (out.empty()) return bad("data before the first sample");
        GoldenSample& s = out.back();
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        std::vector<double> values;
        if (tag == "n") {
            std::string p_tag;
            if (!(in >> s.n >> p_tag >> s.p) || p_tag != "p" || s.n < 1 || s.p < 1) {
                return bad("expected 'n <points> p <coordinates>'");
            }
        } else if (tag == "x") {
            if (!read_values(line, "x", s.x) || s.x.size() != static_cast<std::size_t>(s.n) * s.p) {
                return bad("expected n*p bit patterns");
            }
        } else if (tag == "w") {
            if (!read_values(line, "w", s.w) || s.w.size() != static_cast<std::size_t>(s.n)) {
                return bad("expected n bit patterns");
            }
        } else if (tag == "r") {
            GoldenRanks r;
            if (!read_values(line, "r", r.expected, &r.m) || r.m < 1 || r.m > s.n ||
                r.expected.size() != static_cast<std::size_t>(r.m) * s.p) {
                return bad("expected 'r <m>' and m*p bit patterns, m at most n");
            }
            s.ranks.push_back(std::move(r));
        } else {
            return bad("unknown line");
        }
    }
    return ::testing::AssertionSuccess();
}

// The file, read once; every test that uses it first asserts that it was read.
struct GoldenFile {
    ::testing::AssertionResult read = ::testing::AssertionFailure();
    std::vector<GoldenSample> samples;
};

const GoldenFile& golden_file() {
    static const GoldenFile file = [] {
        GoldenFile f;
        f.read = read_golden(golden_path, f.samples);
        return f;
    }();
    return file;
}

// Every ranks line of every sample.
void expect_golden(const RankFn& ranks) {
    ASSERT_TRUE(golden_file().read);
    std::vector<double> x, w;
    for (const GoldenSample& s : golden_file().samples) {
        for (const GoldenRanks& g : s.ranks) {
            SCOPED_TRACE(s.name + ", first " + std::to_string(g.m) + " of " +
                         std::to_string(s.n) + " points");
            leading_points(s, g.m, x, w);
            std::vector<double> r(x.size(), -1234.5);
            ranks(x.data(), w.data(), g.m, s.p, r.data());
            EXPECT_TRUE(same_matrix(g.expected, r, g.m, s.p));
        }
    }
}

// The file holds every case of the table, by name, and sweeps whose point counts run through
// every remainder of the widest block (1 to max_block_points + 1 points) at one coordinate,
// at a count the paths keep in registers and at one that takes working storage. The bounds
// are the kernel's own, so that a wider block or more register-resident coordinates fail here
// until the generator's sweeps reach them too.
TEST(GoldenFile, CoversTheTableAndEveryTail) {
    ASSERT_TRUE(golden_file().read);
    std::set<std::string> names;
    for (const GoldenSample& s : golden_file().samples) names.insert(s.name);
    for (const RankCase& c : rank_cases()) {
        EXPECT_EQ(names.count("table: " + c.name), 1u) << c.name;
    }
    constexpr std::int32_t tails = detail::max_block_points + 1;
    bool one = false, in_registers = false, in_storage = false;
    for (const GoldenSample& s : golden_file().samples) {
        if (s.name.rfind("tails: ", 0) != 0) continue;
        std::set<std::int32_t> counts;
        for (const GoldenRanks& g : s.ranks) counts.insert(g.m);
        bool every_tail = true;
        for (std::int32_t m = 1; m <= tails; ++m) every_tail &= counts.count(m) == 1;
        EXPECT_TRUE(every_tail) << s.name << ": not every count of points from 1 to " << tails;
        if (!every_tail) continue;
        one |= s.p == 1;
        in_registers |= s.p > 1 && s.p <= static_cast<std::int32_t>(detail::max_register_coordinates);
        in_storage |= s.p > static_cast<std::int32_t>(detail::max_register_coordinates);
    }
    EXPECT_TRUE(one) << "no sweep of one coordinate";
    EXPECT_TRUE(in_registers) << "no sweep of coordinates kept in registers";
    EXPECT_TRUE(in_storage) << "no sweep of coordinates in working storage";
}

TEST_P(EveryPath, GoldenVectors) { expect_golden(on_path(path())); }

INSTANTIATE_TEST_SUITE_P(Kernel, EveryPath, ::testing::ValuesIn(all_paths()), path_name);

// Linked against the module: the exported routine, with the dispatch it does on this CPU.
TEST(Module, GoldenVectors) {
    const RankFn exported = [](const double* x, const double* w, std::int32_t n, std::int32_t p,
                               double* r) { wtdr_(x, w, &n, &p, r); };
    expect_golden(exported);
}

}  // namespace
}  // namespace quenoril::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) quenoril::test::golden_path = argv[1];
    return RUN_ALL_TESTS();
}
