// The checks of a row-range entry: the ranks of a span of rows of the whole sample must be
// bit for bit those rows of one call on the whole sample. The kernel and the module loaded at
// run time both run them.
#pragma once

#include <cstdint>
#include <functional>

namespace quenoril::test {

// Same shape as the kernel's row-range entry: x, w, n, p, row_begin, row_end, r, with r the
// (row_end - row_begin)-by-p result.
using RowRankFn = std::function<void(const double*, const double*, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t, double*)>;

// For n in {1, 2, 3, 17, 1000} and p in {1, 2, 3, 9}, with special values: every span of the
// small samples and spans of many sizes at several offsets of the large one, each equal to its
// rows of the plain loop's whole call; and the rows cut into spans of one size after another
// (every size for the small samples), computed in a shuffled order and put together, equal to
// the whole call.
void expect_row_ranges_match_one_call(const RowRankFn& rows);

// Empty, reversed and out-of-range spans, and counts of zero or below, leave r untouched and
// read neither x nor w.
void expect_invalid_row_ranges_do_nothing(const RowRankFn& rows);

}  // namespace quenoril::test
