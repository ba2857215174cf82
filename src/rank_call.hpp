// The kernel's one road for every front: the counts checked, the path chosen and run.
#pragma once

#include <cstdint>

#include "ranked_rows.hpp"

namespace quenoril {
namespace detail {

// The weight total formed, its flags raised, and nothing else read or written: the call with
// points but no coordinates.
void weight_total_alone(const double* w, std::int32_t n) noexcept;

// rows of the call ranked on the path dispatch chooses for it; nothing is read or written if
// the counts are invalid.
void ranks_on_chosen_path(const double* x, const double* w, std::int32_t n, std::int32_t p,
                          const RankedRows& rows, double* r) noexcept;

}  // namespace detail
}  // namespace quenoril
