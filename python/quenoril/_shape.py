"""Shape matrices and the standardisation by them: rank_shape (the rank-based inner
standardisation), sign_shape (Tyler's shape about a centre), the signed-rank shape of the
signed-rank test, and x -> V^(-1/2) x with the symmetric square root, which shape= of
spatial_ranks and spatial_depth applies before ranking.

Each shape is the fixed point V (symmetric positive definite, trace p) at which the scores
(ranks, signs or signed ranks) of the standardised points z_i = V^(-1/2) x_i have a weighted
second-moment matrix C with p C / tr C = I. The iteration V <- V^(1/2) (p C / tr C) V^(1/2),
scaled to trace p, reaches it; each step costs one call of the scores.
"""

from __future__ import annotations

import warnings
from typing import Any, Callable, Optional

import numpy as np
import numpy.typing as npt

from . import _threads
from ._ranks import _at_points, _in_sample
from ._statistics import (ConvergenceWarning, Sample, _center_of, _matrix_shaped,
                          checked_sample, signed_ranks_about, signs_about,
                          weighted_cross_products)

# A shape's iteration stops when ||p C / tr C - I||_F is at most this, and gives up after so
# many steps.
SHAPE_TOLERANCE = 1e-9
SHAPE_ITERATIONS = 100
# A symmetric matrix is taken as positive definite when its least eigenvalue is above this
# share of its largest: below it, V^(-1/2) would magnify rounding past any use.
_LEAST_EIGENVALUE_SHARE = 1e-13

Scores = Callable[[npt.NDArray[np.float64]], npt.NDArray[np.float64]]


def _eigen(matrix: npt.NDArray[np.float64], what: str):
    """The eigenvalues and eigenvectors of a symmetric positive definite matrix, or a
    ValueError saying that it is not one."""
    values, vectors = np.linalg.eigh(matrix)
    if not (np.isfinite(values).all() and values[0] > _LEAST_EIGENVALUE_SHARE * values[-1]
            and values[-1] > 0):
        raise ValueError(f"{what} is not positive definite (eigenvalues from {values[0]:.3g} "
                         f"to {values[-1]:.3g})")
    return values, vectors


def _power(values: npt.NDArray[np.float64], vectors: npt.NDArray[np.float64],
           power: float) -> npt.NDArray[np.float64]:
    """Q diag(values ** power) Q^T, summed over the eigenvectors in order and made exactly
    symmetric by mirroring its upper triangle."""
    p = values.shape[0]
    result = np.zeros((p, p))
    for k in range(p):
        result = result + np.outer(vectors[:, k] * values[k] ** power, vectors[:, k])
    return np.triu(result) + np.triu(result, 1).T


def inverse_root(shape: npt.NDArray[np.float64], what: str = "shape") -> npt.NDArray[np.float64]:
    """V^(-1/2), the symmetric inverse square root of a symmetric positive definite V."""
    values, vectors = _eigen(shape, what)
    return _power(values, vectors, -0.5)


def standardised(points: npt.NDArray[np.float64], root: npt.NDArray[np.float64]
                 ) -> npt.NDArray[np.float64]:
    """z_i = M x_i for every row x_i (M symmetric), each coordinate summed in coordinate order
    one rounded operation at a time, so that the result depends on M and x alone, not on how
    a matrix product would be blocked."""
    n, p = points.shape
    z = np.empty((n, p), order="F")
    for c in range(p):
        column = points[:, 0] * root[c, 0]
        for j in range(1, p):
            column = column + points[:, j] * root[c, j]
        z[:, c] = column
    return z


def checked_shape(shape: Any, p: int) -> npt.NDArray[np.float64]:
    """A shape matrix given by the caller: a p x p symmetric positive definite matrix of
    finite real numbers, or a ValueError that says what it is not."""
    matrix = np.asarray(shape)
    if matrix.dtype.kind not in "iuf":
        raise ValueError(f"shape must hold real numbers, not dtype {matrix.dtype}")
    matrix = np.asarray(matrix, dtype=np.float64)
    if matrix.shape != (p, p):
        raise ValueError(f"shape must be a {p} x {p} matrix (x has {p} coordinates), not of "
                         f"shape {matrix.shape}")
    if not np.isfinite(matrix).all():
        raise ValueError("shape has a value that is not finite")
    if not np.array_equal(matrix, matrix.T):
        raise ValueError("shape is not symmetric")
    return matrix


def _trace_scaled(matrix: npt.NDArray[np.float64]) -> npt.NDArray[np.float64]:
    p = matrix.shape[0]
    return matrix * (p / np.trace(matrix))


def _initial_shape(points: npt.NDArray[np.float64], weights: npt.NDArray[np.float64]
                   ) -> npt.NDArray[np.float64]:
    """The weighted sample covariance scaled to trace p, or the identity if it is singular."""
    share = weights / weights.sum()
    centred = points - share @ points
    covariance = weighted_cross_products(centred, weights)
    try:
        _eigen(covariance, "the covariance")
    except ValueError:
        return np.eye(points.shape[1])
    return _trace_scaled(covariance)


def fixed_point(points: npt.NDArray[np.float64], weights: npt.NDArray[np.float64],
                scores: Callable[[npt.NDArray[np.float64]], npt.NDArray[np.float64]],
                what: str) -> npt.NDArray[np.float64]:
    """The shape V at which the scores of z = V^(-1/2) x satisfy p C / tr C = I, C their
    weighted second moments: V <- V^(1/2) (p C / tr C) V^(1/2) scaled to trace p from the
    covariance, until ||p C / tr C - I||_F <= SHAPE_TOLERANCE at the V returned; after
    SHAPE_ITERATIONS steps a ConvergenceWarning and the last V."""
    p = points.shape[1]
    identity = np.eye(p)
    shape = _initial_shape(points, weights)
    # Over-relaxed: the step's ratio is raised to the power 1 + 2 / p, which takes about half
    # the steps of the plain iteration at every p tried (2 to 10); should a step not bring the
    # error down, the iteration goes on with the plain step, which always converges where
    # the shape exists.
    power, last_error = 1.0 + 2.0 / p, np.inf
    for _ in range(SHAPE_ITERATIONS):
        values, vectors = _eigen(shape, f"the iteration of {what}")
        moments = weighted_cross_products(scores(standardised(points, _power(values, vectors,
                                                                             -0.5))), weights)
        ratio = moments * (p / np.trace(moments))
        if not np.isfinite(ratio).all():
            raise ValueError(f"{what} does not exist for this sample: its scores are all zero "
                             "or the points lie in a subspace of lower dimension")
        error = np.linalg.norm(ratio - identity)
        if error <= SHAPE_TOLERANCE:
            return shape
        if error >= last_error:
            power = 1.0
        last_error = error
        try:
            ratio_values, ratio_vectors = _eigen(ratio, "ratio")
        except ValueError:
            raise ValueError(f"{what} does not exist for this sample: the points (their "
                             "scores) lie in a subspace of lower dimension") from None
        root = _power(values, vectors, 0.5)
        step = root @ _power(ratio_values, ratio_vectors, power) @ root
        shape = _trace_scaled((step + step.T) / 2)
    warnings.warn(f"the iteration of {what} stopped after {SHAPE_ITERATIONS} steps before "
                  f"||p C / tr C - I|| fell to {SHAPE_TOLERANCE:g}: the result is the last "
                  "iterate", ConvergenceWarning, stacklevel=3)
    return shape


def shape_of_ranks(points: npt.NDArray[np.float64], weights: npt.NDArray[np.float64],
                   threads: int) -> npt.NDArray[np.float64]:
    """rank_shape of finite points with weights as checked_sample leaves them."""
    return fixed_point(points, weights, lambda z: _in_sample(z, weights, threads),
                       "the rank shape")


def shape_of_signs(points: npt.NDArray[np.float64], weights: npt.NDArray[np.float64],
                   center: npt.NDArray[np.float64]) -> npt.NDArray[np.float64]:
    """Tyler's shape about center: the fixed point with the signs of V^(-1/2)(x_i - center)."""
    origin = np.zeros(points.shape[1])
    return fixed_point(np.asfortranarray(points - center), weights,
                       lambda z: signs_about(z, origin), "the sign shape")


def shape_of_signed_ranks(points: npt.NDArray[np.float64], weights: npt.NDArray[np.float64],
                          center: npt.NDArray[np.float64], threads: int
                          ) -> npt.NDArray[np.float64]:
    """The signed-rank shape about center: the fixed point with the signed ranks about the
    origin of V^(-1/2)(x_i - center)."""
    origin = np.zeros(points.shape[1])
    return fixed_point(np.asfortranarray(points - center), weights,
                       lambda z: signed_ranks_about(z, weights, origin, threads),
                       "the signed-rank shape")


def _nan_matrix(sample: Sample):
    p = sample.points.shape[1]
    return _matrix_shaped(sample.frame, np.full((p, p), np.nan))


def rank_shape(x: Any, w: Optional[npt.ArrayLike] = None, *, workers: int = 1,
               nan_policy: str = "propagate") -> Any:
    """The rank shape matrix: the shape V whose standardisation makes the spatial ranks
    spherical (the rank-based inner standardisation).

    V is the p x p symmetric positive definite matrix with trace p such that the weighted
    spatial ranks R_i of z_i = V^(-1/2) x_i (the symmetric inverse square root) satisfy
    ``p * sum_i (w_i/S) R_i R_i^T = (sum_i (w_i/S) |R_i|^2) * I``.

    Parameters
    ----------
    x : (n, p) array_like or pandas.DataFrame
        The sample, one point per row, taken as `spatial_ranks` takes it; finite, with at
        least p + 1 points not in a lower-dimensional subspace.
    w : (n,) array_like, optional
        Weights, zero or positive with a positive total (default: 1 for every point).
    workers : int, optional
        Threads for each step's ranks, as in `spatial_ranks`; the same result at any count.
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        'propagate' gives a matrix of NaN; 'omit' drops the points with a NaN; 'raise'
        refuses them.

    Returns
    -------
    shape : (p, p) ndarray of float64
        A DataFrame labelled by x's columns if x is one.

    Raises
    ------
    ValueError
        For too few points, points in a lower-dimensional subspace, a negative weight, a
        weight total of zero, an infinite coordinate, or what `spatial_ranks` refuses.

    Warns
    -----
    ConvergenceWarning
        If the iteration stops at its limit of 100 steps; the last iterate is returned.

    Notes
    -----
    The iteration starts at the weighted covariance matrix scaled to trace p (the identity
    if that is singular) and steps V <- V^(1/2) (p C / tr C) V^(1/2), scaled to trace p,
    with C = sum_i (w_i/S) R_i R_i^T at the current V; each step is one call of the ranks.
    It stops when ||p C / tr C - I||_F <= 1e-9 holds at the V it returns, typically after
    10 to 30 steps. V is affine equivariant: for the points A x_i + b it is A V A^T scaled
    to trace p (to the iteration's tolerance), so that the ranks of the standardised
    points are affine invariant up to one rotation. The ranks are the library's bits given
    the standardised coordinates; V^(-1/2) itself comes from LAPACK's symmetric eigensolver,
    whose last bits may depend on the LAPACK and BLAS NumPy uses.

    References
    ----------
    Oja, H. and Randles, R. H. (2004). Multivariate nonparametric tests. Statistical
    Science 19, 598-605.
    Oja, H. (2010). Multivariate Nonparametric Methods with R. Springer, chapter 6.

    Examples
    --------
    >>> import numpy as np, quenoril
    >>> rng = np.random.default_rng(1)
    >>> x = rng.standard_normal((200, 2)) @ np.array([[2.0, 0.0], [1.0, 1.0]])
    >>> v = quenoril.rank_shape(x)
    >>> bool(np.isclose(np.trace(v), 2.0))
    True
    """
    threads = _threads.thread_count(workers)
    sample = checked_sample(x, w, nan_policy, least=2)
    if sample.has_nan:
        return _nan_matrix(sample)
    return _matrix_shaped(sample.frame, shape_of_ranks(sample.points, sample.weights, threads))


def sign_shape(x: Any, w: Optional[npt.ArrayLike] = None, *, center: Any = None,
               nan_policy: str = "propagate") -> Any:
    """Tyler's shape matrix about a centre: the shape whose standardisation makes the spatial
    signs about the centre spherical.

    V is the p x p symmetric positive definite matrix with trace p such that the spatial
    signs U_i of z_i = V^(-1/2)(x_i - c) satisfy
    ``p * sum_i (w_i/S) U_i U_i^T = (sum_i (w_i/S) |U_i|^2) * I``.

    Parameters
    ----------
    x : (n, p) array_like or pandas.DataFrame
        The sample, one point per row, taken as `spatial_ranks` takes it; finite, not
        concentrated on a lower-dimensional subspace through the centre.
    w : (n,) array_like, optional
        Weights, zero or positive with a positive total (default: 1 for every point).
    center : (p,) array_like, optional
        The centre c; default the weighted spatial median of x.
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        'propagate' gives a matrix of NaN; 'omit' drops the points with a NaN; 'raise'
        refuses them.

    Returns
    -------
    shape : (p, p) ndarray of float64
        A DataFrame labelled by x's columns if x is one.

    Raises
    ------
    ValueError
        For too few points, points in a lower-dimensional subspace, a negative weight, a
        weight total of zero, an infinite coordinate, or what `spatial_ranks` refuses.

    Warns
    -----
    ConvergenceWarning
        If the iteration stops at its limit of 100 steps; the last iterate is returned.

    Notes
    -----
    The iteration is that of `rank_shape` with the signs about c in place of the ranks:
    Tyler's (1987) fixed-point iteration, trace-normalised. Points equal to the centre have
    the zero sign and do not count. Tyler's shape exists when no subspace through c of
    dimension k < p holds a share k / p or more of the weight.

    References
    ----------
    Tyler, D. E. (1987). A distribution-free M-estimator of multivariate scatter. The Annals
    of Statistics 15, 234-251.

    Examples
    --------
    >>> import numpy as np, quenoril
    >>> rng = np.random.default_rng(2)
    >>> x = rng.standard_normal((300, 2)) * [3.0, 1.0]
    >>> v = quenoril.sign_shape(x, center=[0.0, 0.0])
    >>> bool(v[0, 0] > 4 * v[1, 1])
    True
    """
    sample = checked_sample(x, w, nan_policy, least=2)
    c = _center_of(sample, center)
    if sample.has_nan or not np.isfinite(c).all():
        return _nan_matrix(sample)
    return _matrix_shaped(sample.frame, shape_of_signs(sample.points, sample.weights, c))


def shaped_points(points: npt.NDArray[np.float64], weights: npt.NDArray[np.float64],
                  shape: Any, threads: int) -> Optional[npt.NDArray[np.float64]]:
    """The root V^(-1/2) that shape= of spatial_ranks and spatial_depth asks for: None for
    shape=None, of rank_shape(points, weights) for 'inner', of the matrix given otherwise."""
    if shape is None:
        return None
    p = points.shape[1]
    if isinstance(shape, str):
        if shape != "inner":
            raise ValueError(f"shape must be None, 'inner' or a {p} x {p} matrix, "
                             f"not {shape!r}")
        sample = checked_sample(points, weights, "propagate", least=2)
        if sample.has_nan:
            return np.full((p, p), np.nan)
        return inverse_root(shape_of_ranks(sample.points, sample.weights, threads),
                            "the rank shape")
    return inverse_root(checked_shape(shape, p))
