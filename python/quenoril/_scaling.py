"""One power of two for a sample (and the points ranked against it) whose squared differences
would leave the normal range of binary64.

The library squares the differences of coordinates and sums the squares: past about 2**512 a
square overflows (the length is infinite and the pair adds zeros), below about 2**-511 it
underflows (the length is zero and the pair adds its raw difference over the weight total, or
a subnormal square loses bits), and the rank is then no longer the mean of unit vectors it
stands for. Multiplying every coordinate by one power of two 2**k changes nothing else: each
difference, square, sum and square root of the sequence is the unscaled one times 2**k (or
2**2k), exactly, as long as none of them is subnormal or overflows, and every quotient
difference / length, and so every rank, is the same number. So with k chosen from the data,

- a sample whose squares all stay normal is not scaled at all (k = 0): the plain sequence;
- one that would overflow or underflow, but whose differences span less than the normal range
  of squares, is scaled into that range: the results are the bits the plain sequence gives
  for the points scaled back to ordinary sizes, the true ranks up to rounding;
- one whose smallest and largest differences lie further apart than the range (about 2**1021
  over sqrt(p)) cannot be helped by any one factor: k keeps the largest differences from
  overflowing and lets the smallest underflow, as in the plain sequence, since near-coincident
  points that close to zero, beside the sample's extent, are what is lost.

Infinite and NaN coordinates play no part in the choice; scaled, they stay what they were.
"""

from __future__ import annotations

import math
from typing import Any, Optional

import numpy as np
import numpy.typing as npt

# Every scaled |difference| times sqrt(p) stays below 2**_TOP, so every square and every sum of
# p squares stays below 2**1022 (far below the overflow at 2**1024, whatever the rounding),
# and every non-zero scaled |difference| is at least 2**_BOTTOM, so every non-zero square is
# at least 2**-1022, a normal number.
_TOP = 511
_BOTTOM = -511
_LEAST_NORMAL_EXPONENT = -1022  # 2**-1022, the least normal binary64
_DIGITS = 53


def scale_exponent(points: npt.NDArray[np.float64],
                   queries: Optional[npt.NDArray[Any]] = None) -> int:
    """The k of the factor 2**k by which to multiply points (and queries) before ranking:
    0 where the plain sequence stays in range (the module's docstring says the rule)."""
    arrays = [np.asarray(a, dtype=np.float64) for a in
              ([points] if queries is None else [points, queries])]
    largest, least = 0.0, math.inf
    for values in arrays:
        magnitudes = np.abs(values)
        finite = magnitudes < math.inf  # neither infinite nor NaN
        largest = max(largest, float(magnitudes.max(where=finite, initial=0.0)))
        least = min(least, float(magnitudes.min(where=finite & (magnitudes > 0),
                                                initial=math.inf)))
    if largest == 0.0:
        return 0
    p = points.shape[1]
    # Differences are at most 2 * largest < 2**(e + 1); q sums p squares of them.
    e = math.frexp(largest)[1]
    top = (2 * _TOP - 2 - (p - 1).bit_length()) // 2 - e
    # Below 2**-1022 a coordinate scaled down would lose bits; scaled up it is exact.
    v = math.frexp(least)[1]
    bottom_values = min(0, _LEAST_NORMAL_EXPONENT + 1 - v)
    # Without sorting, a lower bound of the least non-zero difference: two distinct values at
    # least `least` in magnitude differ by at least the spacing of binary64 numbers there.
    spacing = max(v - _DIGITS, -1074)
    if max(bottom_values, _BOTTOM + 1 - spacing) <= 0 <= top:
        return 0
    # Out of range, or the bound too rough to tell: the least difference itself.
    gap = _least_difference(arrays)
    bottom = bottom_values
    if gap is not None:  # gap >= 2**(exponent - 1); one bit to spare for its rounding
        bottom = max(bottom, _BOTTOM + 2 - math.frexp(gap)[1])
    if bottom <= 0 <= top:
        return 0
    if bottom <= top:
        return (bottom + top) // 2
    return top


def _least_difference(arrays) -> Optional[float]:
    """The least non-zero difference between two finite values of one coordinate (sample
    and query points pooled), or None if every coordinate holds one value."""
    least = math.inf
    for c in range(arrays[0].shape[1]):
        column = np.concatenate([a[:, c] for a in arrays]).astype(np.float64, copy=False)
        values = np.unique(column[np.isfinite(column)])
        if values.size > 1:
            with np.errstate(over="ignore"):  # an infinite difference is no least one
                least = min(least, float(np.diff(values).min()))
    return None if least == math.inf else least


def scaled(values: npt.NDArray[Any], k: int) -> npt.NDArray[np.float64]:
    """values times 2**k as float64 in Fortran order (the same array if k = 0 and it is one)."""
    if k == 0:
        return np.asfortranarray(values, dtype=np.float64)
    return np.asfortranarray(np.ldexp(np.asarray(values, dtype=np.float64), k))
