"""spatial_ranks: the library's routine wtdr_ for NumPy arrays and pandas DataFrames."""

from __future__ import annotations

import ctypes
import sys
from typing import TYPE_CHECKING, Any, Callable, Optional, overload

import numpy as np
import numpy.typing as npt

from ._loader import load_routine

if TYPE_CHECKING:
    import pandas

_INT32_MAX = 2**31 - 1

_points = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags="F_CONTIGUOUS")
_weights = np.ctypeslib.ndpointer(dtype=np.float64, ndim=1, flags="C_CONTIGUOUS")
_count = ctypes.POINTER(ctypes.c_int32)
_result = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags=("F_CONTIGUOUS", "WRITEABLE"))

_wtdr: Optional[Callable[..., None]] = None


def _routine() -> Callable[..., None]:
    """wtdr_ from the package's module, loaded at the first call, its argument types declared."""
    global _wtdr
    if _wtdr is None:
        _wtdr = load_routine("Quenoril", "wtdr_", [_points, _weights, _count, _count, _result])
    return _wtdr


def _real_array(name: str, value: Any) -> npt.NDArray[Any]:
    """value as an array of real numbers, refusing masked values and dtypes that are not
    integer or binary64 (or narrower) floating point."""
    if np.ma.isMaskedArray(value):
        masked = int(np.ma.count_masked(value))
        if masked:
            raise ValueError(f"{name} is a masked array with {masked} masked value"
                             f"{'s' if masked > 1 else ''}: fill them (np.ma.filled) or drop "
                             "those points first")
        value = np.ma.getdata(value)
    array: npt.NDArray[Any] = np.asarray(value)
    if array.dtype.kind not in "iuf":
        raise ValueError(f"{name} must hold real numbers, not dtype {array.dtype}")
    if array.dtype.kind == "f" and array.dtype.itemsize > 8:
        raise ValueError(f"{name} has dtype {array.dtype}: the ranks are computed in binary64, "
                         "convert it to float64 first")
    return array


def _data_frame_values(frame: "pandas.DataFrame") -> npt.NDArray[np.float64]:
    import pandas.api.types as types

    def numeric(dtype: Any) -> bool:
        return (types.is_numeric_dtype(dtype) and not types.is_bool_dtype(dtype)
                and not types.is_complex_dtype(dtype))

    refused = [str(column) for column, dtype in frame.dtypes.items() if not numeric(dtype)]
    if refused:
        raise ValueError(f"x: column{'s' if len(refused) > 1 else ''} "
                         f"{', '.join(repr(c) for c in refused)} "
                         f"{'are' if len(refused) > 1 else 'is'} not numeric")
    # Missing values of the nullable dtypes (pandas.NA) become NaN, as in a float64 column.
    values: npt.NDArray[np.float64] = frame.to_numpy(dtype=np.float64, na_value=np.nan)
    return values


def _is_data_frame(x: Any) -> bool:
    # pandas is optional: a DataFrame exists only if pandas has been imported.
    pandas = sys.modules.get("pandas")
    return pandas is not None and isinstance(x, pandas.DataFrame)


def _is_series(w: Any) -> bool:
    pandas = sys.modules.get("pandas")
    return pandas is not None and isinstance(w, pandas.Series)


def _aligned_weights(w: "pandas.Series", frame: "pandas.DataFrame") -> "pandas.Series":
    """A Series of weights for a DataFrame's points, by label as pandas aligns: the same labels
    in another order are put in the frame's order; labels that differ, or repeated labels
    that make the pairing ambiguous, are refused (a weight found for no point, or a point
    without a weight, would otherwise be a NaN weight, and so every rank NaN)."""
    if w.index.equals(frame.index):
        return w
    if w.index.is_unique and frame.index.is_unique:
        missing = frame.index.difference(w.index)
        extra = w.index.difference(frame.index)
        if len(missing) == 0 and len(extra) == 0:
            return w.reindex(frame.index)
        problems = []
        if len(missing):
            problems.append(f"no weight for the points labelled {list(missing[:5])}"
                            f"{' and more' if len(missing) > 5 else ''}")
        if len(extra):
            problems.append(f"weights for labels not in x: {list(extra[:5])}"
                            f"{' and more' if len(extra) > 5 else ''}")
        raise ValueError("w is a pandas Series whose index does not match x's: "
                         + "; ".join(problems)
                         + " (pass w.to_numpy() to pair the weights with the rows by position)")
    raise ValueError("w is a pandas Series whose index differs from x's and one of them repeats "
                     "a label, so the weights cannot be paired with the points by label "
                     "(pass w.to_numpy() to pair them by position)")


@overload
def spatial_ranks(x: "pandas.DataFrame", w: Optional[npt.ArrayLike] = None) -> "pandas.DataFrame":
    ...


@overload
def spatial_ranks(x: npt.ArrayLike, w: Optional[npt.ArrayLike] = None) -> npt.NDArray[np.float64]:
    ...


def spatial_ranks(x: Any, w: Optional[npt.ArrayLike] = None) -> Any:
    """The weighted spatial rank of every point of x.

    x: an (n, p) array-like of real numbers, one point per row, in any memory order and any
       integer or floating-point dtype up to float64; or a pandas DataFrame of numeric
       columns. Masked arrays with masked values are refused.
    w: n weights (default: 1 for every point). For a DataFrame x, a pandas Series w is paired
       with the points by index label, as pandas aligns: the same labels in any order are
       taken in x's order; a Series whose labels differ from x's (or that repeats labels, with
       an index other than x's) is refused with a ValueError. Anything else is taken by
       position.

    Returns the (n, p) float64 array of ranks, or, for a DataFrame, a DataFrame with the same
    index and columns. NaN and infinite values are accepted and travel through the arithmetic:
    a NaN anywhere, or a zero weight total, makes every rank NaN; an infinite coordinate gives
    NaN in its row and its column.
    """
    frame, points, weights = _sample(x, w)
    n, p = points.shape
    ranks = np.empty((n, p), dtype=np.float64, order="F")
    n32, p32 = ctypes.c_int32(n), ctypes.c_int32(p)
    _routine()(points, weights, ctypes.byref(n32), ctypes.byref(p32), ranks)
    return _shaped_like(frame, ranks)


def _sample(x: Any, w: Optional[npt.ArrayLike]):
    """x and w as the library takes them, with the errors spatial_ranks documents: the
    DataFrame x was (or None), the points as a float64 array in Fortran order, the weights as
    a contiguous float64 vector."""
    frame = x if _is_data_frame(x) else None
    points = _data_frame_values(frame) if frame is not None else _real_array("x", x)
    if points.ndim != 2:
        raise ValueError(f"x must be a 2-dimensional (n, p) array, not {points.ndim}-dimensional")
    n, p = points.shape
    if n > _INT32_MAX or p > _INT32_MAX:
        raise ValueError(f"x has shape ({n}, {p}): n and p must each be at most 2**31 - 1")
    if w is None:
        weights = np.ones(n)
    else:
        if frame is not None and _is_series(w):
            w = _aligned_weights(w, frame)
        weights = _real_array("w", w)
        if weights.ndim != 1:
            raise ValueError(f"w must be a 1-dimensional array, not {weights.ndim}-dimensional")
        if weights.shape[0] != n:
            raise ValueError(f"w has {weights.shape[0]} weights for {n} points")
        weights = np.ascontiguousarray(weights, dtype=np.float64)
    return frame, np.asfortranarray(points, dtype=np.float64), weights


def _shaped_like(frame, ranks: np.ndarray):
    """The ranks as a DataFrame with the index and columns of frame, or as they are."""
    if frame is not None:
        return type(frame)(ranks, index=frame.index, columns=frame.columns)
    return ranks
