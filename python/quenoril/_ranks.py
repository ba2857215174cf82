"""spatial_ranks and spatial_depth: the library's routines for NumPy arrays and pandas
DataFrames, in one call or in spans of rows on the calling thread or on threads."""

from __future__ import annotations

import ctypes
from typing import TYPE_CHECKING, Any, Callable, Optional, Union, overload

import numpy as np
import numpy.typing as npt

from . import _checks, _rows, _scaling, _threads
from ._loader import load_routine
from ._missing import kept_rows, with_omitted_rows

if TYPE_CHECKING:
    import pandas

_points = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags="F_CONTIGUOUS")
_weights = np.ctypeslib.ndpointer(dtype=np.float64, ndim=1, flags="C_CONTIGUOUS")
_count = ctypes.POINTER(ctypes.c_int32)
_result = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags=("F_CONTIGUOUS", "WRITEABLE"))

_wtdr: Optional[Callable[..., None]] = None

Float64Array = npt.NDArray[np.float64]
Points = Union[npt.ArrayLike, "pandas.DataFrame"]
Weights = Optional[Union[npt.ArrayLike, "pandas.Series"]]


def _routine() -> Callable[..., None]:
    """wtdr_ from the package's module, loaded at the first call, its argument types declared."""
    global _wtdr
    if _wtdr is None:
        _wtdr = load_routine("Quenoril", "wtdr_", [_points, _weights, _count, _count, _result])
    return _wtdr


@overload
def spatial_ranks(x: "pandas.DataFrame", w: Weights = None, *, at: Optional[Points] = None,
                  workers: int = 1, nan_policy: str = "propagate",
                  rescale: bool = True, shape: Any = None) -> "pandas.DataFrame":
    ...


@overload
def spatial_ranks(x: npt.ArrayLike, w: Weights = None, *, at: "pandas.DataFrame",
                  workers: int = 1, nan_policy: str = "propagate",
                  rescale: bool = True, shape: Any = None) -> "pandas.DataFrame":
    ...


@overload
def spatial_ranks(x: npt.ArrayLike, w: Weights = None, *, at: Optional[npt.ArrayLike] = None,
                  workers: int = 1, nan_policy: str = "propagate",
                  rescale: bool = True, shape: Any = None) -> Float64Array:
    ...


def spatial_ranks(x: Points, w: Weights = None, *, at: Optional[Points] = None,
                  workers: int = 1, nan_policy: str = "propagate", rescale: bool = True,
                  shape: Any = None) -> Union[Float64Array, "pandas.DataFrame"]:
    """Weighted spatial ranks of the points of a sample, or the sample's ranks at other points.

    The rank of a point y with respect to the sample x_0, ..., x_(n-1) with weights
    w_0, ..., w_(n-1) (total S) is the weighted mean of the unit vectors from the sample points
    towards y: the sum over k of (y - x_k) / |y - x_k| * w_k / S, a sample point that
    coincides with y adding its zero difference / S. Every result is the one the library's
    fixed sequence of binary64 operations gives, the same bits on every machine: every result
    that is not NaN bit for bit, and NaN exactly where the sequence gives NaN.

    Parameters
    ----------
    x : array_like or pandas.DataFrame, shape (n, p)
        The sample, one point per row: real numbers in any memory order and any integer or
        floating-point dtype up to float64, or a DataFrame of numeric columns (pandas.NA in
        nullable columns counts as NaN). Masked arrays with masked values are refused, and so
        is a sample without points (n = 0).
    w : array_like or pandas.Series, shape (n,), optional
        The weights, 1 for every point by default. For a DataFrame x, a Series is paired with
        the points by index label, as pandas aligns: the same labels in any order are taken in
        x's order, other labels (or repeated ones, with an index other than x's) are refused.
        Anything else is taken by position.
    at : array_like or pandas.DataFrame, shape (m, p), optional
        Points at which to evaluate the sample's rank function, taken as x is; None (the
        default) ranks the sample's own points. at = x gives the in-sample ranks bit for bit.
        When x and at are both DataFrames their columns are matched by name.
    workers : int, default 1
        Threads to rank on, as SciPy counts them: 1 ranks on the calling thread, k > 1 on k
        threads at once, -1 on every core the process may use. The rows (x's, or at's) are cut
        into spans, each ranked by one call of the library; the result is the same, bit for
        bit, whatever the count.
    nan_policy : {'propagate', 'omit', 'raise'}, default 'propagate'
        What a sample point with a NaN coordinate or a NaN weight does. 'propagate' hands it
        to the library, whose arithmetic makes every rank NaN; 'omit' ranks the other points
        as the sample, their weights with them, and gives the omitted points rows of NaN (as
        R's na.exclude does); 'raise' raises a ValueError. A point of at with a NaN gets a row
        of NaN under every policy, and the other points of at are not affected.
    rescale : bool, default True
        Whether to multiply the points (and at) by one power of two chosen from the data when
        the squares of their differences would overflow or underflow binary64 (differences
        beyond about 1e154, or non-zero ones below about 1e-154). The scaling is exact and
        commutes with every rounding, so the results are the plain sequence's bits wherever
        that sequence neither overflows nor underflows, and the true ranks, to rounding, where
        it would. Data that needs no scaling is not scaled. False always gives the plain
        sequence of the library's routine, overflow and underflow included.
    shape : None, 'inner' or array_like of shape (p, p), default None
        None ranks x as it is. A symmetric positive definite matrix V ranks the standardised
        sample z_i = V^(-1/2) x_i (the symmetric inverse square root) and evaluates its rank
        function at the points V^(-1/2) at_j. 'inner' takes V = rank_shape(x, w) (of the
        points nan_policy keeps), the shape that makes the ranks spherical: the ranks are then
        affine invariant up to one rotation (their Gram matrix is invariant), and
        spatial_depth(x, at=y, shape='inner') is an affine invariant depth. Given the
        standardised coordinates the ranks are the library's bits; the standardisation is
        linear algebra (V^(-1/2) from LAPACK's symmetric eigensolver), whose last bits may
        depend on the LAPACK and BLAS that NumPy uses.

    Returns
    -------
    numpy.ndarray or pandas.DataFrame
        The float64 ranks, shape (n, p) (or (m, p) at the points at); a DataFrame if x or at
        is one, with x's columns (else at's) and the index of the points ranked (x's in
        sample, at's at other points, 0 .. m - 1 if at is no DataFrame). NaN and infinite
        values travel through the arithmetic: a NaN in the sample (under 'propagate') or a
        zero weight total makes every rank NaN; an infinite coordinate in the sample gives NaN
        in its row and its column.

    Raises
    ------
    ValueError
        For input that cannot be ranked: not real numbers, the wrong number of dimensions,
        weights or coordinates that do not match, a sample without points, counts beyond
        2**31 - 1, a bad workers or nan_policy, a NaN under nan_policy='raise', or no point
        left under 'omit'.
    KeyboardInterrupt
        On Ctrl-C while the call runs: it ends within a span's time (tens of milliseconds)
        without a result, and the spans not begun are dropped.
    quenoril.ModuleLoadError
        If the package's module is missing or cannot be loaded.

    See Also
    --------
    spatial_depth : 1 - |r| of these ranks.
    quenoril.distributed.spatial_ranks : the same ranks on a Dask cluster.

    Examples
    --------
    >>> import quenoril
    >>> quenoril.spatial_ranks([[0.0, 0.0], [3.0, 4.0]], w=[1.0, 3.0]).tolist()
    [[-0.44999999999999996, -0.6000000000000001], [0.15, 0.2]]

    The sample's rank function at other points, and a point with a missing coordinate left
    out of the sample:

    >>> quenoril.spatial_ranks([[0.0], [2.0]], at=[[1.0], [3.0]]).tolist()
    [[0.0], [1.0]]
    >>> quenoril.spatial_ranks([[0.0], [2.0], [float("nan")]], nan_policy="omit").tolist()
    [[-0.5], [0.5], [nan]]
    """
    frame, points, weights = _checks.sample(x, w)
    threads = _threads.thread_count(workers)
    _check_rescale(rescale)
    if at is None:
        return _checks.shaped_like(frame, _ranked(points, weights, None, threads, nan_policy,
                                                  rescale, shape))
    at_frame, queries = _checks.query_points(at, frame, points.shape[1])
    return _checks.shaped_at(frame, at_frame, _ranked(points, weights, queries, threads,
                                                      nan_policy, rescale, shape))


@overload
def spatial_depth(x: "pandas.DataFrame", w: Weights = None, *, at: Optional[Points] = None,
                  workers: int = 1, nan_policy: str = "propagate",
                  rescale: bool = True, shape: Any = None) -> "pandas.Series":
    ...


@overload
def spatial_depth(x: npt.ArrayLike, w: Weights = None, *, at: "pandas.DataFrame",
                  workers: int = 1, nan_policy: str = "propagate",
                  rescale: bool = True, shape: Any = None) -> "pandas.Series":
    ...


@overload
def spatial_depth(x: npt.ArrayLike, w: Weights = None, *, at: Optional[npt.ArrayLike] = None,
                  workers: int = 1, nan_policy: str = "propagate",
                  rescale: bool = True, shape: Any = None) -> Float64Array:
    ...


def spatial_depth(x: Points, w: Weights = None, *, at: Optional[Points] = None,
                  workers: int = 1, nan_policy: str = "propagate", rescale: bool = True,
                  shape: Any = None) -> Union[Float64Array, "pandas.Series"]:
    """Weighted spatial depth of the points of a sample, or the sample's depth at other points.

    The depth of a point is 1 - |r|, r its rank (:func:`spatial_ranks` with the same
    arguments) and |r| its length, formed as the library forms lengths:
    sqrt(((+0 + r_0 * r_0) + r_1 * r_1) + ...), each operation rounded in binary64, so that
    the depths too are the same bits everywhere. With every weight positive the depth lies in
    [0, 1] up to a few units in the last place: near 1 deep inside the sample, near 0 far
    outside it. With weights of mixed sign a rank can be longer than 1 and the depth negative.

    Parameters
    ----------
    x : array_like or pandas.DataFrame, shape (n, p)
        The sample, one point per row, as for :func:`spatial_ranks`.
    w : array_like or pandas.Series, shape (n,), optional
        The weights, 1 for every point by default, as for :func:`spatial_ranks`.
    at : array_like or pandas.DataFrame, shape (m, p), optional
        Points at which to take the sample's depth; None (the default) for the sample's own
        points.
    workers : int, default 1
        Threads to rank on (-1: every core the process may use); the same bits for any count.
    nan_policy : {'propagate', 'omit', 'raise'}, default 'propagate'
        As for :func:`spatial_ranks`: under 'omit' the depths of the omitted points are NaN
        and the others are those of the sample without them.
    rescale : bool, default True
        As for :func:`spatial_ranks`: one power of two brings squares that would overflow or
        underflow into range; False gives the plain sequence.
    shape : None, 'inner' or array_like of shape (p, p), default None
        As for :func:`spatial_ranks`: the sample and at standardised by V^(-1/2) first;
        'inner' (V = rank_shape(x, w)) makes the depth affine invariant.

    Returns
    -------
    numpy.ndarray or pandas.Series
        The float64 depths, shape (n,) (or (m,) at the points at), NaN where the rank has a
        NaN; a Series named "depth" if x or at is a DataFrame, with the index of the points
        (x's in sample, at's at other points).

    Raises
    ------
    ValueError
        For input that cannot be ranked, as :func:`spatial_ranks` raises it.
    KeyboardInterrupt
        On Ctrl-C while the call runs, within a span's time and without a result.
    quenoril.ModuleLoadError
        If the package's module is missing or cannot be loaded.

    See Also
    --------
    spatial_ranks : the ranks whose lengths these are.
    quenoril.distributed.spatial_depth : the same depths on a Dask cluster.

    Examples
    --------
    >>> import quenoril
    >>> quenoril.spatial_depth([[0.0], [1.0], [2.0]]).tolist()
    [0.33333333333333337, 1.0, 0.33333333333333337]
    >>> quenoril.spatial_depth([[0.0], [1.0], [2.0]], at=[[1.5], [9.0]]).tolist()
    [0.6666666666666667, 0.0]
    """
    frame, points, weights = _checks.sample(x, w)
    threads = _threads.thread_count(workers)
    _check_rescale(rescale)
    if at is None:
        depth = depth_of(_ranked(points, weights, None, threads, nan_policy, rescale, shape))
        return _checks.depth_shaped(frame, depth)
    at_frame, queries = _checks.query_points(at, frame, points.shape[1])
    depth = depth_of(_ranked(points, weights, queries, threads, nan_policy, rescale,
                             shape))
    return _checks.depth_shaped(at_frame if at_frame is not None else frame, depth,
                                own_index=at_frame is not None)


def depth_of(ranks: Float64Array) -> Float64Array:
    """1 - |r| for each row r of ranks, the squares summed in coordinate order from +0, one
    rounded operation at a time (separate ufunc calls: a reduction such as np.sum or a dot
    product would add in another order)."""
    square_sum = np.zeros(ranks.shape[0])
    for c in range(ranks.shape[1]):
        square_sum = square_sum + ranks[:, c] * ranks[:, c]
    depth: Float64Array = 1.0 - np.sqrt(square_sum)
    return depth


def _check_rescale(rescale: Any) -> None:
    if not isinstance(rescale, (bool, np.bool_)):
        raise ValueError(f"rescale must be True or False, not {rescale!r}")


def _ranked(points: Float64Array, weights: Float64Array, queries: Optional[npt.NDArray[Any]],
            threads: int, nan_policy: str, rescale: bool, shape: Any = None) -> Float64Array:
    """The ranks in sample (queries None) or at the rows of queries, with nan_policy applied
    to the sample: under 'omit' the complete points are the sample, and in sample the others
    get rows of NaN. With a shape the sample that is left (and the queries) are standardised
    first, the inner shape being that sample's own."""
    kept = kept_rows(points, weights, nan_policy)
    if kept is not None:
        points, weights = np.asfortranarray(points[kept]), weights[kept]
    root = _shape_root(points, weights, shape, threads)
    points = _standardised(points, root)
    if queries is not None:
        return _at_points(points, weights, _standardised(queries, root), threads, rescale)
    return with_omitted_rows(_in_sample(points, weights, threads, rescale), kept)


def _shape_root(points: Float64Array, weights: Float64Array, shape: Any,
                threads: int) -> Optional[Float64Array]:
    """V^(-1/2) for shape=, or None for shape=None."""
    if shape is None:
        return None
    from ._shape import shaped_points

    return shaped_points(points, weights, shape, threads)


def _standardised(points: npt.NDArray[Any], root: Optional[Float64Array]) -> npt.NDArray[Any]:
    """The points standardised by root, or as they are without one."""
    if root is None:
        return points
    from ._shape import standardised

    return standardised(np.asarray(points, dtype=np.float64), root)


def _in_sample(points: Float64Array, weights: Float64Array, threads: int,
               rescale: bool = True) -> Float64Array:
    """The (n, p) ranks of the sample's own points (n >= 1), scaled by _scaling's power of two
    unless rescale is False: one wtdr_ call, or spans of wtdr_rows_ on the calling thread (a
    pending Ctrl-C is raised between two spans) or on the threads."""
    n, p = points.shape
    ranks = np.empty((n, p), dtype=np.float64, order="F")
    if p == 0:
        return ranks
    if rescale:
        points = _scaling.scaled(points, _scaling.scale_exponent(points))
    cut = _threads.spans(n, n * p, threads)
    if len(cut) == 1:
        n32, p32 = ctypes.c_int32(n), ctypes.c_int32(p)
        _routine()(points, weights, ctypes.byref(n32), ctypes.byref(p32), ranks)
        return ranks
    _rows.load()
    _rank_spans(cut, lambda begin, end: _rows.rank_rows(points, weights, begin, end), ranks,
                threads)
    return ranks


def _at_points(points: Float64Array, weights: Float64Array, queries: npt.NDArray[Any],
               threads: int, rescale: bool = True) -> Float64Array:
    """The (m, p) ranks at the rows of queries (n >= 1), the sample and queries scaled by one
    power of two unless rescale is False: one wtdr_at_ call, or spans of them on the calling
    thread or on the threads, each on a Fortran-order copy of its rows."""
    n, p = points.shape
    m = queries.shape[0]
    if m == 0 or p == 0:
        return np.empty((m, p), dtype=np.float64, order="F")
    if rescale:
        k = _scaling.scale_exponent(points, queries)
        if k != 0:
            points, queries = _scaling.scaled(points, k), _scaling.scaled(queries, k)
    _rows.load()
    cut = _threads.spans(m, n * p, threads)
    if len(cut) == 1:
        return _rows.rank_at(points, weights, queries)
    ranks = np.empty((m, p), dtype=np.float64, order="F")
    _rank_spans(cut, lambda begin, end: _rows.rank_at_rows(points, weights, queries, begin, end),
                ranks, threads)
    return ranks


def _rank_spans(cut, rank_span, ranks: Float64Array, threads: int) -> None:
    """ranks[begin:end] = rank_span(begin, end) for every span of cut: one after the other on
    the calling thread, where Python raises a pending KeyboardInterrupt as soon as a span's
    call into the library returns, or on the threads."""
    if threads <= 1:
        for begin, end in cut:
            ranks[begin:end] = rank_span(begin, end)
        return
    _threads.rank_spans(cut, rank_span, ranks, threads)
