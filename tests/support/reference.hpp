// The plain loop that defines the results (reference_ranks.c), for the C++ tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "reference_ranks.h"

namespace quenoril::test {

// r may be x (row j is stored before point j + 1 is read). Without its two working vectors the
// loop has no results to compare with, and the program stops.
inline void reference_ranks(const double* x, const double* w, std::int32_t n, std::int32_t p,
                            double* r) {
    if (!quenoril_reference_ranks(x, w, n, p, r)) {
        std::fprintf(stderr, "the reference loop cannot allocate its working vectors\n");
        std::abort();
    }
}

// The points y (m by p) against the sample, as above.
inline void reference_ranks_at(const double* x, const double* w, std::int32_t n, std::int32_t p,
                               const double* y, std::int32_t m, double* r) {
    if (!quenoril_reference_ranks_at(x, w, n, p, y, m, r)) {
        std::fprintf(stderr, "the reference loop cannot allocate its working vectors\n");
        std::abort();
    }
}

}  // namespace quenoril::test
