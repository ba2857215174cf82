// When a call at p = 1 may take the sign kernel.
//
// At p = 1 the plain loop's term for a pair with d = x_j - x_k != 0 is ((d / len) * w_k) / S
// with len = sqrt(RN(d * d)). Rounded to nearest, sqrt(RN(d * d)) = |d| exactly whenever d * d
// is normal and finite (tests/small_format_test.cpp checks this on every operand of the binary
// formats of 5 to 24 bits, and at the binary64 edges). Then d / len is +1 or -1 exactly, so is
// the product with w_k up to sign, and rounding to nearest is symmetric: the term is
// +RN(w_k / S) if x_j > x_k and -RN(w_k / S) if x_j < x_k. For x_j = x_k the term is
// (+-0) / S, a zero; the accumulator starts at +0 and, rounded to nearest, can never become
// -0 (a sum of two operands that is exactly zero is +0 unless both are -0), and adding a zero
// of either sign to anything but -0 leaves its bits as they are. So the sign kernel adds
// sign(x_j - x_k) * c_k, or +0, with c_k = RN(w_k / S): per lane vector two compares (x_k < x_j
// and x_j < x_k), an and of the second with -c_k, a select of +c_k by the first, and an add,
// the same bits in the same order.
//
// The window: the squares of all non-zero differences are normal and finite when every non-zero |x|
// lies in [2^-459, 2^511), of the sample and of the points ranked (the query points, where they are
// not the sample's own, play x_j). From above, |x_j - x_k| <= |x_j| + |x_k| and rounding is
// monotone, so a difference is at most 2 * 0x1.fffffffffffffp510 = 0x1.fffffffffffffp511, whose
// square is finite. From below, every value of at least 2^-459 is a whole multiple of its spacing
// 2^-511, so a non-zero difference of two of them (or of one and a zero) is at least 2^-511, whose
// square 2^-1022 is the smallest normal number. Both bounds are tight: 2^511 - (-2^511) squares to
// infinity, and 2^-460 and the next double differ by 2^-512.
//
// Flags: the plain loop divides +-w_k by S for every k that differs from some row it ranks, so
// with at least two distinct values among the rows ranked (every x_k differs from one of them)
// it raises, for every k, what RN(w_k / S) raises. Every other step of the plain loop inside
// the window raises at most inexact, and the additions are the same. With all rows ranked
// equal it may skip some k (those equal to them), and the call takes the general paths. The
// weights must be finite (an infinite weight makes S infinite or NaN and the quotient
// inf / inf invalid only where the plain loop forms it) and S finite and non-zero (0 / S for
// the coincident pairs then raises nothing).
#pragma once

#include "paths/problem.hpp"

namespace quenoril::detail {

// p = 1, the sample and the rows ranked finite with every non-zero |x| in [2^-459, 2^511), at
// least two distinct values among the rows ranked, every weight finite, S finite and non-zero:
// the window on the call's data.
bool sign_window_holds(const RankProblem& problem) noexcept;

// The window, and rounding to nearest without flushing (machine.hpp).
bool sign_kernel_allowed(const RankProblem& problem) noexcept;

}  // namespace quenoril::detail
