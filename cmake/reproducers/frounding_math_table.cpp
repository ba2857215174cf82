// g++ 12.2 with -frounding-math emits a static double initialised from a long double constant
// that is not exactly a double as the 16 bytes of the long double, so every later member of its
// table sits eight bytes off. std::numeric_limits<double>::denorm_min() is such a constant
// (__DBL_DENORM_MIN__, a long double literal). So the library's tables of doubles give such
// values as bit patterns or exact literals (0x1p-1074), as the special values in
// tests/golden/write_golden_vectors.cpp are given.
//
//     g++ -O2 -frounding-math frounding_math_table.cpp && ./a.out
//
// prints 0x0.0000000003ffbp-1022 with g++ 12.2 (Debian 12.2.0-14), and 0x1p+0 without the
// option or with clang++ 14.
#include <cstdio>

extern const double t[];
const double t[] = {double(0.1L), 1.0};

int main() {
    volatile int i = 1;
    std::printf("%a\n", t[i]);
}
