"""spatial_ranks and spatial_depth: the library's routines for NumPy arrays and pandas
DataFrames, in one call or in spans of rows on threads."""

from __future__ import annotations

import ctypes
import sys
from typing import TYPE_CHECKING, Any, Callable, Optional, overload

import numpy as np
import numpy.typing as npt

from . import _rows, _threads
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


def _data_frame_values(frame: "pandas.DataFrame", name: str = "x") -> npt.NDArray[np.float64]:
    import pandas.api.types as types

    def numeric(dtype: Any) -> bool:
        return (types.is_numeric_dtype(dtype) and not types.is_bool_dtype(dtype)
                and not types.is_complex_dtype(dtype))

    refused = [str(column) for column, dtype in frame.dtypes.items() if not numeric(dtype)]
    if refused:
        raise ValueError(f"{name}: column{'s' if len(refused) > 1 else ''} "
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
def spatial_ranks(x: "pandas.DataFrame", w: Optional[npt.ArrayLike] = None, *,
                  at: Any = None, workers: int = 1, shape: Any = None) -> "pandas.DataFrame":
    ...


@overload
def spatial_ranks(x: npt.ArrayLike, w: Optional[npt.ArrayLike] = None, *,
                  at: Any = None, workers: int = 1, shape: Any = None) -> Any:
    ...


def spatial_ranks(x: Any, w: Optional[npt.ArrayLike] = None, *, at: Any = None,
                  workers: int = 1, shape: Any = None) -> Any:
    """The weighted spatial rank of every point of x, or of the sample x at the points at.

    x: an (n, p) array-like of real numbers, one point per row, in any memory order and any
       integer or floating-point dtype up to float64; or a pandas DataFrame of numeric
       columns. Masked arrays with masked values are refused, and so is a sample without
       points (n = 0).
    w: n weights (default: 1 for every point). For a DataFrame x, a pandas Series w is paired
       with the points by index label, as pandas aligns: the same labels in any order are
       taken in x's order; a Series whose labels differ from x's (or that repeats labels, with
       an index other than x's) is refused with a ValueError. Anything else is taken by
       position.
    at: None (the default) for the ranks of the sample's own points; or an (m, p) array-like
       or DataFrame of points, taken as x is, at which to evaluate the sample's rank
       function: the sum over the sample points k of the direction from x_k towards the
       point, weighted by w_k / S (S the weights' total), a sample point that coincides with
       the point adding its zero difference / S. at = x gives the in-sample ranks bit for bit.
       When x and at are both DataFrames their columns are matched by name (at's taken in
       x's order); a column of either that the other lacks is refused with a ValueError.
    workers: threads to rank on, as SciPy counts them: 1 (the default) ranks in one call;
       k > 1 cuts the rows (x's, or at's) into spans, long ones first and shorter ones as the
       rows run out, and ranks them on k threads at once; -1 takes every core the process may
       use. The result is the same, bit for bit, whatever the count. An error in any span is
       raised, once, and Ctrl-C (KeyboardInterrupt) ends the call too: either way no result
       is returned and the spans not yet begun are dropped.

    shape: None (the default) ranks x as it is. A p x p symmetric positive definite matrix V
       ranks the standardised sample z_i = V^(-1/2) x_i (the symmetric inverse square root)
       and evaluates its rank function at the points V^(-1/2) at_j. "inner" takes
       V = rank_shape(x, w), the shape that makes the ranks spherical: the ranks are then
       affine invariant up to one rotation (their Gram matrix is invariant), and
       spatial_depth(x, at=y, shape="inner") is an affine invariant depth. Given the
       standardised coordinates the ranks are the library's bits; the standardisation is
       linear algebra (V^(-1/2) from LAPACK's symmetric eigensolver), whose last bits may
       depend on the LAPACK and BLAS that NumPy uses.

    Returns the (n, p) float64 array of ranks (or (m, p) at the points at); a DataFrame if x
    or at is one, with x's columns (else at's) and the index of the points ranked (x's in
    sample, at's at other points; 0 .. m - 1 if at is no DataFrame). NaN and infinite values
    are accepted and travel through the arithmetic: a NaN in the sample, or a zero weight
    total, makes every rank NaN; an infinite coordinate gives NaN in its row and its column.
    """
    frame, points, weights = _sample(x, w)
    threads = _threads.thread_count(workers)
    root = _shape_root(points, weights, shape, threads)
    if at is None:
        return _shaped_like(frame, _in_sample(_standardised(points, root), weights, threads))
    at_frame, queries = _query_points(at, frame, points.shape[1])
    ranks = _at_points(_standardised(points, root), weights, _standardised(queries, root),
                       threads)
    return _shaped_at(frame, at_frame, ranks)


def _shape_root(points: np.ndarray, weights: np.ndarray, shape: Any,
                threads: int) -> Optional[np.ndarray]:
    """V^(-1/2) for shape=, or None for shape=None."""
    if shape is None:
        return None
    from ._shape import shaped_points

    return shaped_points(points, weights, shape, threads)


def _standardised(points: np.ndarray, root: Optional[np.ndarray]) -> np.ndarray:
    """The points standardised by root, or as they are without one."""
    if root is None:
        return points
    from ._shape import standardised

    return standardised(np.asarray(points, dtype=np.float64), root)


@overload
def spatial_depth(x: "pandas.DataFrame", w: Optional[npt.ArrayLike] = None, *,
                  at: Any = None, workers: int = 1, shape: Any = None) -> "pandas.Series":
    ...


@overload
def spatial_depth(x: npt.ArrayLike, w: Optional[npt.ArrayLike] = None, *,
                  at: Any = None, workers: int = 1, shape: Any = None) -> Any:
    ...


def spatial_depth(x: Any, w: Optional[npt.ArrayLike] = None, *, at: Any = None,
                  workers: int = 1, shape: Any = None) -> Any:
    """The weighted spatial depth of every point of x, or of the sample x at the points at:
    1 - |r|, r the point's rank (spatial_ranks with the same arguments, which are taken as
    there) and |r| its length, formed as the library forms lengths:
    sqrt(((+0 + r_0 * r_0) + r_1 * r_1) + ...), each operation rounded in binary64.

    With every weight positive |r| is at most 1 up to the rounding of its terms, so the depth
    lies in [0, 1] up to a few units in the last place: near 1 deep inside the sample, near 0
    far outside it. With weights of mixed sign the length can pass 1 and the depth be
    negative. NaN where the rank has a NaN.

    shape=V ranks the sample and the points at standardised by V^(-1/2), as spatial_ranks
    does; shape="inner" (V = rank_shape(x, w)) makes the depth affine invariant.

    Returns the float64 vector of n depths (m at the points at); a pandas Series if x or at is
    a DataFrame, with the index of the points (x's in sample, at's at other points).
    """
    frame, points, weights = _sample(x, w)
    threads = _threads.thread_count(workers)
    root = _shape_root(points, weights, shape, threads)
    if at is None:
        ranks = _in_sample(_standardised(points, root), weights, threads)
        return _depth_shaped(frame, depth_of(ranks))
    at_frame, queries = _query_points(at, frame, points.shape[1])
    depth = depth_of(_at_points(_standardised(points, root), weights,
                                _standardised(queries, root), threads))
    return _depth_shaped(at_frame if at_frame is not None else frame, depth,
                         own_index=at_frame is not None)


def depth_of(ranks: npt.NDArray[np.float64]) -> npt.NDArray[np.float64]:
    """1 - |r| for each row r of ranks, the squares summed in coordinate order from +0, one
    rounded operation at a time (separate ufunc calls: a reduction such as np.sum or a dot
    product would add in another order)."""
    square_sum = np.zeros(ranks.shape[0])
    for c in range(ranks.shape[1]):
        square_sum = square_sum + ranks[:, c] * ranks[:, c]
    depth: npt.NDArray[np.float64] = 1.0 - np.sqrt(square_sum)
    return depth


def _in_sample(points: np.ndarray, weights: np.ndarray, threads: int) -> np.ndarray:
    """The (n, p) ranks of the sample's own points: one wtdr_ call, or spans of wtdr_rows_ on
    the threads."""
    n, p = points.shape
    ranks = np.empty((n, p), dtype=np.float64, order="F")
    if p == 0:
        return ranks
    cut = _threads.spans(n, n * p, threads)
    if len(cut) == 1:
        n32, p32 = ctypes.c_int32(n), ctypes.c_int32(p)
        _routine()(points, weights, ctypes.byref(n32), ctypes.byref(p32), ranks)
        return ranks
    _rows.load()
    _threads.rank_spans(cut, lambda begin, end: _rows.rank_rows(points, weights, begin, end),
                        ranks, threads)
    return ranks


def _at_points(points: np.ndarray, weights: np.ndarray, queries: np.ndarray,
               threads: int) -> np.ndarray:
    """The (m, p) ranks at the rows of queries: one wtdr_at_ call, or spans of them on the
    threads, each on a Fortran-order copy of its rows."""
    n, p = points.shape
    m = queries.shape[0]
    if m == 0 or p == 0:
        return np.empty((m, p), dtype=np.float64, order="F")
    _rows.load()
    cut = _threads.spans(m, n * p, threads)
    if len(cut) == 1:
        return _rows.rank_at(points, weights, queries)
    ranks = np.empty((m, p), dtype=np.float64, order="F")
    _threads.rank_spans(
        cut, lambda begin, end: _rows.rank_at_rows(points, weights, queries, begin, end),
        ranks, threads)
    return ranks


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
    if n == 0:
        raise ValueError(f"x has no points (shape (0, {p})): a rank is taken with respect to a "
                         "sample, which needs at least one point")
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


def _query_points(at: Any, frame, p: int):
    """at as the library takes it, with the errors spatial_ranks documents: the DataFrame at
    was (its columns put in x's order if x is a DataFrame too), or None, and its values as a
    2-dimensional array of real numbers (copied to float64 in Fortran order span by span)."""
    at_frame = at if _is_data_frame(at) else None
    if at_frame is not None:
        if frame is not None:
            at_frame = _matched_columns(at_frame, frame)
        queries = _data_frame_values(at_frame, "at")
    else:
        queries = _real_array("at", at)
    if queries.ndim != 2:
        raise ValueError(f"at must be a 2-dimensional (m, p) array, not "
                         f"{queries.ndim}-dimensional")
    m, q = queries.shape
    if q != p:
        raise ValueError(f"at has {q} coordinate{'s' if q != 1 else ''} per point, x has {p}")
    if m > _INT32_MAX:
        raise ValueError(f"at has shape ({m}, {q}): m must be at most 2**31 - 1")
    return at_frame, queries


def _matched_columns(at: "pandas.DataFrame", frame: "pandas.DataFrame") -> "pandas.DataFrame":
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


def _shaped_at(frame, at_frame, ranks: np.ndarray):
    """The ranks at other points as a DataFrame if x or at is one: x's columns (else at's)
    and at's index (else 0 .. m - 1)."""
    if frame is None and at_frame is None:
        return ranks
    like = frame if frame is not None else at_frame
    index = at_frame.index if at_frame is not None else None
    return type(like)(ranks, index=index, columns=like.columns)


def _depth_shaped(frame, depth: np.ndarray, own_index: bool = True):
    """The depths as a pandas Series with frame's index (0 .. m - 1 without own_index), or
    as they are without a frame."""
    if frame is None:
        return depth
    pandas = sys.modules["pandas"]
    return pandas.Series(depth, index=frame.index if own_index else None, name="depth")
