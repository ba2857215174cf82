// The module's only exported symbol.
#include "quenoril.h"

#include <cstdint>

#include "weighted_spatial_ranks.hpp"

extern "C" void wtdr_(const double* x, const double* w, const std::int32_t* n,
                      const std::int32_t* p, double* r) noexcept {
    // Each count is read once, here; the kernel works on the copies and never writes them.
    const std::int32_t points = *n;
    const std::int32_t coordinates = *p;
    quenoril::weighted_spatial_ranks(x, w, points, coordinates, r);
}
