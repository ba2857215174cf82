"""The package's inputs as the library takes them, with the errors the public functions
document, and their results shaped as the inputs were (DataFrames and Series for pandas
input). quenoril.spatial_ranks and quenoril.distributed share them, so that both take and
refuse the same inputs with the same words."""

from __future__ import annotations

import operator
import sys
from typing import TYPE_CHECKING, Any, Optional, Tuple

import numpy as np
import numpy.typing as npt

if TYPE_CHECKING:
    import pandas

INT32_MAX = 2**31 - 1


def pandas_module() -> Any:
    """pandas, if the caller has imported it (the package never imports it itself), else None."""
    return sys.modules.get("pandas")


def is_data_frame(x: Any) -> bool:
    pandas = pandas_module()
    return pandas is not None and isinstance(x, pandas.DataFrame)


def is_series(w: Any) -> bool:
    pandas = pandas_module()
    return pandas is not None and isinstance(w, pandas.Series)


def count(name: str, value: Any, least: int) -> int:
    """value as an integer of at least least (a bool is no count), else a ValueError."""
    try:
        whole = operator.index(value)
    except TypeError:
        whole = None
    if whole is None or isinstance(value, bool) or whole < least:
        kind = "a positive" if least > 0 else "a non-negative"
        raise ValueError(f"{name} must be {kind} integer, not {value!r}")
    return whole


def _object_cause(value: Any) -> str:
    """What usually makes an input an array of Python objects, for the error that refuses it."""
    if value is None:
        return "it is None"
    kind = type(value)
    module = kind.__module__.split(".")
    if module[0] == "scipy" and "sparse" in module:
        return f"it is a SciPy sparse {kind.__name__}: pass .toarray() for its dense values"
    if isinstance(value, dict):
        return "it is a dict: pass an array or a list of rows"
    if hasattr(value, "__next__"):
        return "it is an iterator: pass an array or a list (for example list(...))"
    return ("a sparse matrix, None, a dict, a generator or rows of different lengths give "
            "that: pass an array of numbers")


def real_array(name: str, value: Any) -> npt.NDArray[Any]:
    """value as an array of real numbers, refusing masked values and dtypes that are not
    integer or binary64 (or narrower) floating point."""
    if np.ma.isMaskedArray(value):
        masked = int(np.ma.count_masked(value))
        if masked:
            raise ValueError(f"{name} is a masked array with {masked} masked value"
                             f"{'s' if masked > 1 else ''}: fill them (np.ma.filled) or drop "
                             "those points first")
        value = np.ma.getdata(value)
    if is_series(value) and _is_numeric(value.dtype):
        # Missing values of the nullable dtypes (pandas.NA) become NaN, as in a float64 Series.
        value = value.to_numpy(dtype=np.float64, na_value=np.nan)
    array: npt.NDArray[Any] = np.asarray(value)
    if array.dtype.kind not in "iuf":
        cause = f" ({_object_cause(value)})" if array.dtype.kind == "O" else ""
        raise ValueError(f"{name} must hold real numbers, not dtype {array.dtype}{cause}")
    if array.dtype.kind == "f" and array.dtype.itemsize > 8:
        raise ValueError(f"{name} has dtype {array.dtype}: the ranks are computed in binary64, "
                         "convert it to float64 first")
    return array


def _is_numeric(dtype: Any) -> bool:
    import pandas.api.types as types

    return (types.is_numeric_dtype(dtype) and not types.is_bool_dtype(dtype)
            and not types.is_complex_dtype(dtype))


def data_frame_values(frame: "pandas.DataFrame", name: str = "x") -> npt.NDArray[np.float64]:
    refused = [str(column) for column, dtype in frame.dtypes.items() if not _is_numeric(dtype)]
    if refused:
        raise ValueError(f"{name}: column{'s' if len(refused) > 1 else ''} "
                         f"{', '.join(repr(c) for c in refused)} "
                         f"{'are' if len(refused) > 1 else 'is'} not numeric")
    # Missing values of the nullable dtypes (pandas.NA) become NaN, as in a float64 column.
    values: npt.NDArray[np.float64] = frame.to_numpy(dtype=np.float64, na_value=np.nan)
    return values


def aligned_weights(w: "pandas.Series", frame: "pandas.DataFrame") -> "pandas.Series":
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


def sample(x: Any, w: Optional[npt.ArrayLike]) -> Tuple[Any, npt.NDArray[np.float64],
                                                        npt.NDArray[np.float64]]:
    """x and w as the library takes them, with the errors spatial_ranks documents: the
    DataFrame x was (or None), the points as a float64 array in Fortran order, the weights as
    a contiguous float64 vector."""
    frame = x if is_data_frame(x) else None
    points = data_frame_values(frame) if frame is not None else real_array("x", x)
    if points.ndim != 2:
        raise ValueError(f"x must be a 2-dimensional (n, p) array, not {points.ndim}-dimensional")
    n, p = points.shape
    if n > INT32_MAX or p > INT32_MAX:
        raise ValueError(f"x has shape ({n}, {p}): n and p must each be at most 2**31 - 1")
    if n == 0:
        raise ValueError(f"x has no points (shape (0, {p})): a rank is taken with respect to a "
                         "sample, which needs at least one point")
    if w is None:
        weights = np.ones(n)
    else:
        if frame is not None and is_series(w):
            w = aligned_weights(w, frame)
        weights = real_array("w", w)
        if weights.ndim != 1:
            raise ValueError(f"w must be a 1-dimensional array, not {weights.ndim}-dimensional")
        if weights.shape[0] != n:
            raise ValueError(f"w has {weights.shape[0]} weights for {n} points")
        weights = np.ascontiguousarray(weights, dtype=np.float64)
    return frame, np.asfortranarray(points, dtype=np.float64), weights


def query_points(at: Any, frame: Any, p: int) -> Tuple[Any, npt.NDArray[Any]]:
    """at as the library takes it, with the errors spatial_ranks documents: the DataFrame at
    was (its columns put in x's order if x is a DataFrame too), or None, and its values as a
    2-dimensional array of real numbers (copied to float64 in Fortran order span by span)."""
    at_frame = at if is_data_frame(at) else None
    if at_frame is not None:
        if frame is not None:
            at_frame = matched_columns(at_frame, frame)
        queries = data_frame_values(at_frame, "at")
    else:
        queries = real_array("at", at)
    if queries.ndim != 2:
        raise ValueError(f"at must be a 2-dimensional (m, p) array, not "
                         f"{queries.ndim}-dimensional")
    m, q = queries.shape
    if q != p:
        raise ValueError(f"at has {q} coordinate{'s' if q != 1 else ''} per point, x has {p}")
    if m > INT32_MAX:
        raise ValueError(f"at has shape ({m}, {q}): m must be at most 2**31 - 1")
    return at_frame, queries


def matched_columns(at: "pandas.DataFrame", frame: "pandas.DataFrame") -> "pandas.DataFrame":
    """at with its columns in the order of frame's, matched by name; names that only one of
    them has, or repeated names that make the matching ambiguous, are refused."""
    if at.columns.equals(frame.columns):
        return at
    if at.columns.is_unique and frame.columns.is_unique:
        missing = frame.columns.difference(at.columns, sort=False)
        extra = at.columns.difference(frame.columns, sort=False)
        if len(missing) == 0 and len(extra) == 0:
            return at.reindex(columns=frame.columns)
        problems = []
        if len(missing):
            problems.append(f"it lacks x's column{'s' if len(missing) > 1 else ''} "
                            f"{', '.join(repr(c) for c in missing)}")
        if len(extra):
            problems.append(f"columns not in x: {', '.join(repr(c) for c in extra)}")
        raise ValueError("at is a DataFrame whose columns do not match x's: "
                         + "; ".join(problems)
                         + " (pass at.to_numpy() to take its columns by position)")
    raise ValueError("at is a DataFrame whose columns differ from x's and one of them repeats a "
                     "name, so the coordinates cannot be matched by name (pass at.to_numpy() "
                     "to take its columns by position)")


def shaped_like(frame: Any, ranks: npt.NDArray[np.float64]) -> Any:
    """The ranks as a DataFrame with the index and columns of frame, or as they are."""
    if frame is not None:
        return type(frame)(ranks, index=frame.index, columns=frame.columns)
    return ranks


def shaped_at(frame: Any, at_frame: Any, ranks: npt.NDArray[np.float64]) -> Any:
    """The ranks at other points as a DataFrame if x or at is one: x's columns (else at's)
    and at's index (else 0 .. m - 1)."""
    if frame is None and at_frame is None:
        return ranks
    like = frame if frame is not None else at_frame
    index = at_frame.index if at_frame is not None else None
    return type(like)(ranks, index=index, columns=like.columns)


def depth_shaped(frame: Any, depth: npt.NDArray[np.float64], own_index: bool = True) -> Any:
    """The depths as a pandas Series with frame's index (0 .. m - 1 without own_index), or
    as they are without a frame."""
    if frame is None:
        return depth
    return pandas_module().Series(depth, index=frame.index if own_index else None,
                                  name="depth")
