"""SciPy's nan_policy for the package's functions: which points of a sample are missing, and
what a policy does with them.

'propagate' hands every point to the library, whose arithmetic carries a NaN into every
result; 'raise' refuses a sample with a missing value; 'omit' drops the points with one (their
weights with them) and ranks the others as the sample, the caller giving the dropped points
NaN rows, as R's na.exclude does.
"""

from __future__ import annotations

from typing import Optional

import numpy as np
import numpy.typing as npt

NAN_POLICIES = ("propagate", "omit", "raise")


def check_nan_policy(nan_policy: str) -> str:
    """nan_policy, if it is one of SciPy's three, else a ValueError naming them."""
    if not isinstance(nan_policy, str) or nan_policy not in NAN_POLICIES:
        raise ValueError(f"nan_policy must be one of {', '.join(map(repr, NAN_POLICIES))}, "
                         f"not {nan_policy!r}")
    return nan_policy


def missing_rows(points: npt.NDArray[np.float64],
                 weights: Optional[npt.NDArray[np.float64]] = None) -> npt.NDArray[np.bool_]:
    """For each row of the (n, p) points: whether a coordinate of it (or its weight) is NaN."""
    missing: npt.NDArray[np.bool_] = np.isnan(points).any(axis=1)
    if weights is not None:
        missing = missing | np.isnan(weights)
    return missing


def kept_rows(points: npt.NDArray[np.float64], weights: Optional[npt.NDArray[np.float64]],
              nan_policy: str, name: str = "x") -> Optional[npt.NDArray[np.bool_]]:
    """The rows of a sample that nan_policy keeps: None for every row ('propagate', or no row
    missing); under 'raise' a ValueError if a row is missing; under 'omit' the mask of the
    complete rows, or a ValueError if none is left."""
    if check_nan_policy(nan_policy) == "propagate":
        return None
    missing = missing_rows(points, weights)
    count = int(np.count_nonzero(missing))
    if count == 0:
        return None
    if nan_policy == "raise":
        first = int(np.flatnonzero(missing)[0])
        raise ValueError(f"{name} has NaN in {count} point{'s' if count > 1 else ''} (the first "
                         f"at row {first}) and nan_policy='raise'")
    if count == missing.shape[0]:
        raise ValueError(f"{name}: every point has a NaN, so nan_policy='omit' leaves no sample")
    kept: npt.NDArray[np.bool_] = ~missing
    return kept


def with_omitted_rows(values: npt.NDArray[np.float64],
                      kept: Optional[npt.NDArray[np.bool_]]) -> npt.NDArray[np.float64]:
    """Per-point rows of the points kept (kept_rows' mask, or None for every point), put back
    among the sample's rows, with rows of NaN where nan_policy='omit' dropped a point."""
    if kept is None:
        return values
    full: npt.NDArray[np.float64] = np.full((kept.shape[0], values.shape[1]), np.nan,
                                            order="F")
    full[kept] = values
    return full
