// Every rank path of the kernel, for the tests and the benchmark that run each one the CPU
// supports: the module's table, and the portable blocks where the table leaves them out.
#pragma once

#include <cstdint>
#include <vector>

#include "dispatch.hpp"

namespace quenoril::test {

// Fastest first, as the table; the portable blocks just before the sequential loop.
std::vector<const detail::RankPath*> all_paths();

// Can this CPU and OS run the path (asked afresh)?
bool supported(const detail::RankPath& path);

// A whole call, or the rows row_begin .. row_end - 1, on the given path (counts as the front
// checks them).
void ranks_on_path(const detail::RankPath& path, const double* x, const double* w,
                   std::int32_t n, std::int32_t p, double* r);
void row_ranks_on_path(const detail::RankPath& path, const double* x, const double* w,
                       std::int32_t n, std::int32_t p, std::int32_t row_begin,
                       std::int32_t row_end, double* r);
// The ranks of the m-by-p points y against the sample, on the given path.
void query_ranks_on_path(const detail::RankPath& path, const double* x, const double* w,
                         std::int32_t n, std::int32_t p, const double* y, std::int32_t m,
                         double* r);

}  // namespace quenoril::test
