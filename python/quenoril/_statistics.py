"""Spatial signs, signed ranks, the weighted spatial median and the sign and rank covariance
matrices: the statistics that the location tests and the shapes are built from.

The signs and signed ranks are the library's terms: wtdr_at_ on a one-point sample (the
centre) or on the sample reflected through the centre, so they keep the library's bits. The
median is found by the modified Weiszfeld iteration of Vardi and Zhang (2000).
"""

from __future__ import annotations

import warnings
from typing import Any, NamedTuple, Optional

import numpy as np
import numpy.typing as npt

from . import _threads
from ._missing import kept_rows, missing_rows, with_omitted_rows
from ._checks import sample as _sample, shaped_like as _shaped_like
from ._ranks import _at_points, _in_sample

# The spatial median's iteration: its step is taken as converged when it is this small beside
# the scale of the sample (the iterate's length plus the mean distance to it), and it gives up
# after so many steps.
MEDIAN_STEP_TOLERANCE = 1e-12
MEDIAN_ITERATIONS = 10_000


class ConvergenceWarning(RuntimeWarning):
    """An iteration (the spatial median, a shape) stopped at its limit of steps before its
    stopping rule was met: the result is its last iterate."""


class Sample(NamedTuple):
    """A sample as the statistics take it: the DataFrame it came as (or None), the points
    that nan_policy keeps (float64, Fortran order), their weights, the mask of the rows kept
    of the rows given (None: every row), and whether a kept point has a NaN (under
    'propagate')."""
    frame: Any
    points: npt.NDArray[np.float64]
    weights: npt.NDArray[np.float64]
    kept: Optional[npt.NDArray[np.bool_]]
    has_nan: bool

    @property
    def rows(self) -> int:
        """How many rows were given, those that nan_policy dropped included."""
        return self.points.shape[0] if self.kept is None else self.kept.shape[0]


def checked_sample(x: Any, w: Optional[npt.ArrayLike], nan_policy: str, *, least: int = 1,
                   finite: bool = True, name: str = "x") -> Sample:
    """x and w taken as spatial_ranks takes them, with nan_policy applied, then refused with a
    clear error unless the sample has at least `least` points, no negative weight and a
    positive weight total; with `finite`, an infinite coordinate is refused too (the median,
    the shapes and the tests need finite points). A sample with a NaN (under 'propagate') is
    passed on unchecked, for the caller to answer with NaN."""
    frame, points, weights = _sample(x, w)
    kept = kept_rows(points, None if w is None else weights, nan_policy, name)
    if kept is not None:
        points, weights = np.asfortranarray(points[kept]), np.ascontiguousarray(weights[kept])
    has_nan = bool(missing_rows(points, weights).any())
    n = points.shape[0]
    if n < least:
        dropped = "" if kept is None else f" (of {kept.shape[0]}, with nan_policy='omit')"
        raise ValueError(f"{name} has {n} point{'s' if n != 1 else ''}{dropped}: "
                         f"at least {least} are needed")
    if not has_nan:
        if finite and not np.isfinite(points).all():
            row = int(np.flatnonzero(~np.isfinite(points).all(axis=1))[0])
            raise ValueError(f"{name} has an infinite coordinate (the first at row {row}): "
                             "this statistic needs finite points")
        if not np.isfinite(weights).all():
            raise ValueError("w has an infinite weight")
        if (weights < 0).any():
            raise ValueError(f"w has a negative weight (the first at row "
                             f"{int(np.flatnonzero(weights < 0)[0])}): the weights of this "
                             "statistic must be zero or positive")
        if not weights.sum() > 0:
            raise ValueError("w sums to zero: at least one weight must be positive")
    return Sample(frame, points, weights, kept, has_nan)


def checked_center(center: Any, p: int, name: str = "center") -> npt.NDArray[np.float64]:
    """A centre as a contiguous float64 vector of p real numbers, or a clear error."""
    array = np.asarray(center)
    if array.dtype.kind not in "iuf":
        raise ValueError(f"{name} must hold real numbers, not dtype {array.dtype}")
    array = np.asarray(array, dtype=np.float64)
    if array.ndim == 0 and p == 1:
        array = array.reshape(1)
    if array.shape != (p,):
        raise ValueError(f"{name} must be a vector of {p} coordinate{'s' if p != 1 else ''} "
                         f"(as many as x has), not of shape {array.shape}")
    return np.ascontiguousarray(array)


def signs_about(points: npt.NDArray[np.float64], center: npt.NDArray[np.float64]
                ) -> npt.NDArray[np.float64]:
    """U(x_i - center) for every row: wtdr_at_ with the one-point sample center (weight 1)
    at the points."""
    one_point = np.asfortranarray(center.reshape(1, -1))
    return _at_points(one_point, np.ones(1), points, 1)


def signed_ranks_about(points: npt.NDArray[np.float64], weights: npt.NDArray[np.float64],
                       center: npt.NDArray[np.float64], threads: int
                       ) -> npt.NDArray[np.float64]:
    """The rank of every d_i = x_i - center against the 2n points (d, -d) with weights (w, w):
    wtdr_at_ on that sample at the points d."""
    d = np.asfortranarray(points - center)
    reflected = np.asfortranarray(np.concatenate([d, -d]))
    return _at_points(reflected, np.concatenate([weights, weights]), d, threads)


def weighted_cross_products(scores: npt.NDArray[np.float64], weights: npt.NDArray[np.float64]
                            ) -> npt.NDArray[np.float64]:
    """sum_i (w_i / S) s_i s_i^T, made exactly symmetric."""
    share = weights / weights.sum()
    product = (scores * share[:, None]).T @ scores
    return (product + product.T) / 2


def _subgradient_holds(points: npt.NDArray[np.float64], weights: npt.NDArray[np.float64],
                       k: int) -> bool:
    """Whether sample point k is a spatial median: the weighted sum of the unit vectors from
    it to the other points is no longer than the weight of the points equal to it."""
    at_k = (points == points[k]).all(axis=1)
    others = ~at_k & (weights > 0)
    difference = points[others] - points[k]
    distance = np.sqrt(np.einsum("ij,ij->i", difference, difference))
    pull = (weights[others] / distance) @ difference
    return bool(np.sqrt(pull @ pull) <= weights[at_k].sum())


def median_of(points: npt.NDArray[np.float64], weights: npt.NDArray[np.float64]
              ) -> npt.NDArray[np.float64]:
    """The weighted spatial median of finite points with non-negative weights of positive
    total, by the modified Weiszfeld iteration (Vardi and Zhang 2000), from the weighted
    coordinate-wise mean. At theta, with eta the weight of the points equal to theta and
    R the weighted sum of the unit vectors from theta to the other points: theta is the median
    when |R| <= eta (the subgradient condition); else the step is
    max(0, 1 - eta / |R|) * R / sum w_i / |x_i - theta| over the other points. The iteration
    stops there, or when a step is at most MEDIAN_STEP_TOLERANCE times |theta| plus the mean
    distance to theta; after MEDIAN_ITERATIONS steps it warns and returns its last iterate.
    Where it stops, the sample point nearest to the iterate is returned instead if the
    subgradient condition holds there: the iterates only approach a median that is a sample
    point, and this gives that point itself."""
    share = weights / weights.sum()
    theta = share @ points
    for _ in range(MEDIAN_ITERATIONS):
        difference = points - theta
        distance = np.sqrt(np.einsum("ij,ij->i", difference, difference))
        at_theta = (points == theta).all(axis=1)
        eta = weights[at_theta].sum()
        others = ~at_theta & (weights > 0)
        inverse = weights[others] / distance[others]
        pull = inverse @ difference[others]
        length = np.sqrt(pull @ pull)
        if length <= eta:
            return theta
        step = max(0.0, 1.0 - eta / length) * pull / inverse.sum()
        scale = np.sqrt(theta @ theta) + share @ distance
        if np.sqrt(step @ step) <= MEDIAN_STEP_TOLERANCE * scale:
            return _nearest_median(points, weights, theta + step, distance)
        theta = theta + step
    warnings.warn(f"the spatial median's iteration stopped after {MEDIAN_ITERATIONS} steps "
                  "before its step fell below its tolerance: the result is the last iterate",
                  ConvergenceWarning, stacklevel=3)
    return theta


def _nearest_median(points, weights, theta, distance):
    """theta, or the sample point nearest to the last iterate if that point is a median."""
    k = int(np.argmin(np.where(weights > 0, distance, np.inf)))
    return points[k].copy() if _subgradient_holds(points, weights, k) else theta


def _center_of(sample: Sample, center: Any) -> npt.NDArray[np.float64]:
    """The centre given, checked, or the weighted spatial median of the sample (NaN if the
    sample has a NaN)."""
    p = sample.points.shape[1]
    if center is not None:
        return checked_center(center, p)
    if sample.has_nan:
        return np.full(p, np.nan)
    if not np.isfinite(sample.points).all():
        raise ValueError("x has an infinite coordinate: its spatial median, the default "
                         "center, needs finite points (give center= to take the signs about "
                         "another point)")
    return median_of(sample.points, sample.weights)


def spatial_median(x: Any, w: Optional[npt.ArrayLike] = None, *,
                   nan_policy: str = "propagate") -> npt.NDArray[np.float64]:
    """The weighted spatial median: the point theta that minimises sum_i w_i |x_i - theta|.

    Parameters
    ----------
    x : (n, p) array_like or pandas.DataFrame
        The sample, one point per row, taken as `spatial_ranks` takes it; finite.
    w : (n,) array_like, optional
        Weights, zero or positive with a positive total (default: 1 for every point).
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        A point with a NaN (or a NaN weight): 'propagate' gives a median of NaN, 'omit' drops
        such points, 'raise' refuses the sample.

    Returns
    -------
    median : (p,) ndarray of float64
        A pandas Series indexed by the columns if x is a DataFrame.

    Raises
    ------
    ValueError
        For a sample without points, a negative weight, a weight total of zero, an infinite
        coordinate, or what `spatial_ranks` refuses.

    Warns
    -----
    ConvergenceWarning
        If the iteration stops at its limit of 10,000 steps; the last iterate is returned.

    Notes
    -----
    The modified Weiszfeld iteration of Vardi and Zhang (2000), which converges from any
    start and copes with iterates on sample points, starts at the weighted coordinate-wise
    mean. At an iterate theta let eta be the weight of the sample points equal to theta and
    R = sum_{x_i != theta} w_i (x_i - theta) / |x_i - theta|. If |R| <= eta, theta is the
    median (zero is a subgradient of the objective there) and the iteration stops; otherwise
    it steps to theta + max(0, 1 - eta / |R|) R / sum_{x_i != theta} w_i / |x_i - theta|.
    It also stops once a step is at most 1e-12 times |theta| plus the mean distance
    sum w_i |x_i - theta| / S, which puts the objective within about 1e-10 relative of its
    minimum on ordinary data. There, if the subgradient condition holds at the sample point
    nearest to the iterate, that point is returned: a median that is a sample point is
    approached, not reached, by the iterates. Where the minimum is not unique (points on a
    line, an even number of them), the result is one of the minimising points. The
    arithmetic is NumPy's: the median is correct to its tolerance, not a fixed sequence of
    operations.

    References
    ----------
    Vardi, Y. and Zhang, C.-H. (2000). The multivariate L1-median and associated data depth.
    Proceedings of the National Academy of Sciences 97, 1423-1426.

    Examples
    --------
    >>> import quenoril
    >>> quenoril.spatial_median([[0.0, 0.0], [1.0, 0.0], [0.0, 1.0]], w=[3.0, 1.0, 1.0]).tolist()
    [0.0, 0.0]
    """
    sample = checked_sample(x, w, nan_policy)
    p = sample.points.shape[1]
    median = np.full(p, np.nan) if sample.has_nan else median_of(sample.points, sample.weights)
    if sample.frame is not None:
        import pandas

        return pandas.Series(median, index=sample.frame.columns, name="median")
    return median


def _per_point(sample: Sample, values: npt.NDArray[np.float64]):
    """Per-point rows in the rows given (NaN where nan_policy='omit' dropped a point), as a
    DataFrame like x's if x was one."""
    return _shaped_like(sample.frame, with_omitted_rows(values, sample.kept))


def spatial_signs(x: Any, w: Optional[npt.ArrayLike] = None, *, center: Any = None,
                  nan_policy: str = "propagate") -> Any:
    """The spatial sign of every point about a centre: U(x_i - c), the unit vector from c
    towards x_i (the zero vector where x_i = c).

    Parameters
    ----------
    x : (n, p) array_like or pandas.DataFrame
        The points, one per row, taken as `spatial_ranks` takes them.
    w : (n,) array_like, optional
        Weights of the points, used only for the default centre.
    center : (p,) array_like, optional
        The centre c; default the weighted spatial median of x (`spatial_median`).
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        'propagate' passes NaN on (the default centre is then NaN, so every sign is NaN;
        with a centre given, the signs of the points with a NaN); 'omit' leaves the points
        with a NaN out of the default centre and gives them NaN rows; 'raise' refuses them.

    Returns
    -------
    signs : (n, p) ndarray of float64
        A DataFrame with x's index and columns if x is one.

    Raises
    ------
    ValueError
        For a centre of the wrong length, or what `spatial_median` and `spatial_ranks` refuse.

    Notes
    -----
    Each row is the library's term for a sample of one point c with weight 1, evaluated at
    x_i: the difference x_i - c, its length summed in coordinate order, the quotient
    (a zero length leaves the zero difference). So the signs are bit for bit those of
    ``spatial_ranks([c], at=x)``, the same on every machine, given the centre. The default
    centre is computed by an iteration (see `spatial_median`).

    References
    ----------
    Oja, H. (2010). Multivariate Nonparametric Methods with R. Springer, chapter 4.

    Examples
    --------
    >>> import quenoril
    >>> quenoril.spatial_signs([[3.0, 4.0], [0.0, 0.0]], center=[0.0, 0.0]).tolist()
    [[0.6, 0.8], [0.0, 0.0]]
    """
    sample = checked_sample(x, w, nan_policy, finite=False)
    c = _center_of(sample, center)
    return _per_point(sample, signs_about(sample.points, c))


def spatial_signed_ranks(x: Any, w: Optional[npt.ArrayLike] = None, *, center: Any = None,
                         workers: int = 1, nan_policy: str = "propagate") -> Any:
    """The spatial signed rank of every point about a centre.

    With d_i = x_i - c, row i is the rank of d_i in the 2n-point sample
    (d_0, ..., d_(n-1), -d_0, ..., -d_(n-1)) with weights (w, w):
    1/2 sum_j (w_j / S) [U(d_i - d_j) + U(d_i + d_j)].

    Parameters
    ----------
    x : (n, p) array_like or pandas.DataFrame
        The points, one per row, taken as `spatial_ranks` takes them.
    w : (n,) array_like, optional
        Weights (default: 1 for every point); zero or positive where the default centre is
        used.
    center : (p,) array_like, optional
        The centre c; default the weighted spatial median of x.
    workers : int, optional
        Threads for the ranks, as in `spatial_ranks`; the same bits at any count.
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        'propagate' passes NaN on (every signed rank is then NaN); 'omit' ranks the complete
        points only and gives the others NaN rows; 'raise' refuses them.

    Returns
    -------
    signed_ranks : (n, p) ndarray of float64
        A DataFrame with x's index and columns if x is one.

    Raises
    ------
    ValueError
        For a centre of the wrong length, or what `spatial_median` and `spatial_ranks` refuse.

    Notes
    -----
    The signed ranks are bit for bit ``spatial_ranks(np.vstack([d, -d]), np.tile(w, 2),
    at=d)`` with d = x - c: the library's sequence, the same on every machine, given the
    centre. Under the hypothesis that the distribution of x is symmetric about c, the signed
    ranks are as likely to be -Q_i as Q_i, which the signed-rank test uses.

    References
    ----------
    Möttönen, J. and Oja, H. (1995). Multivariate spatial sign and rank methods. Journal of
    Nonparametric Statistics 5, 201-213.

    Examples
    --------
    >>> import quenoril
    >>> quenoril.spatial_signed_ranks([[1.0, 0.0], [-2.0, 0.0]], center=[0.0, 0.0]).tolist()
    [[0.25, 0.0], [-0.75, 0.0]]
    """
    threads = _threads.thread_count(workers)
    sample = checked_sample(x, w, nan_policy, finite=False)
    c = _center_of(sample, center)
    return _per_point(sample, signed_ranks_about(sample.points, sample.weights, c, threads))


def _matrix_shaped(frame, matrix: npt.NDArray[np.float64]):
    """A p x p matrix as a DataFrame with x's columns as its index and columns, if x was one."""
    if frame is not None:
        return type(frame)(matrix, index=frame.columns, columns=frame.columns)
    return matrix


def rank_covariance(x: Any, w: Optional[npt.ArrayLike] = None, *, workers: int = 1,
                    nan_policy: str = "propagate") -> Any:
    """The weighted spatial rank covariance matrix sum_i (w_i / S) R_i R_i^T, R_i the
    weighted spatial rank of x_i (`spatial_ranks`).

    Parameters
    ----------
    x : (n, p) array_like or pandas.DataFrame
        The sample, one point per row, taken as `spatial_ranks` takes it.
    w : (n,) array_like, optional
        Weights, zero or positive with a positive total (default: 1 for every point).
    workers : int, optional
        Threads for the ranks, as in `spatial_ranks`; the same bits at any count.
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        'propagate' gives NaN; 'omit' drops the points with a NaN; 'raise' refuses them.

    Returns
    -------
    covariance : (p, p) ndarray of float64
        Symmetric; a DataFrame labelled by x's columns if x is one.

    Raises
    ------
    ValueError
        For a sample without points, a negative weight, a weight total of zero, or what
        `spatial_ranks` refuses.

    Notes
    -----
    The ranks are the library's bits; the sum of their products is NumPy's (BLAS)
    arithmetic. The matrix is positive semi-definite with trace the weighted mean squared
    rank length, below 1. Its eigenvectors estimate those of the scatter matrix of an
    elliptical distribution (Visuri, Koivunen and Oja 2000; Oja 2010, chapter 4).

    References
    ----------
    Oja, H. (2010). Multivariate Nonparametric Methods with R. Springer.

    Examples
    --------
    >>> import quenoril
    >>> quenoril.rank_covariance([[0.0, 0.0], [3.0, 4.0]]).round(2).tolist()
    [[0.09, 0.12], [0.12, 0.16]]
    """
    threads = _threads.thread_count(workers)
    sample = checked_sample(x, w, nan_policy, finite=False)
    ranks = _in_sample(sample.points, sample.weights, threads)
    return _matrix_shaped(sample.frame, weighted_cross_products(ranks, sample.weights))


def sign_covariance(x: Any, w: Optional[npt.ArrayLike] = None, *, center: Any = None,
                    nan_policy: str = "propagate") -> Any:
    """The weighted spatial sign covariance matrix sum_i (w_i / S) U_i U_i^T, U_i the spatial
    sign of x_i about the centre (`spatial_signs`).

    Parameters
    ----------
    x : (n, p) array_like or pandas.DataFrame
        The sample, one point per row, taken as `spatial_ranks` takes it.
    w : (n,) array_like, optional
        Weights, zero or positive with a positive total (default: 1 for every point).
    center : (p,) array_like, optional
        The centre of the signs; default the weighted spatial median of x.
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        'propagate' gives NaN; 'omit' drops the points with a NaN; 'raise' refuses them.

    Returns
    -------
    covariance : (p, p) ndarray of float64
        Symmetric with trace the weighted share of the points away from the centre (1 when
        none is on it); a DataFrame labelled by x's columns if x is one.

    Raises
    ------
    ValueError
        As `spatial_signs`, and for a negative weight or a weight total of zero.

    References
    ----------
    Oja, H. (2010). Multivariate Nonparametric Methods with R. Springer, chapter 4.
    Visuri, S., Koivunen, V. and Oja, H. (2000). Sign and rank covariance matrices. Journal
    of Statistical Planning and Inference 91, 557-575.

    Examples
    --------
    >>> import quenoril
    >>> quenoril.sign_covariance([[1.0, 0.0], [-1.0, 0.0], [0.0, 2.0]], center=[0.0, 0.0]).tolist()
    [[0.6666666666666666, 0.0], [0.0, 0.3333333333333333]]
    """
    sample = checked_sample(x, w, nan_policy, finite=False)
    signs = signs_about(sample.points, _center_of(sample, center))
    return _matrix_shaped(sample.frame, weighted_cross_products(signs, sample.weights))
