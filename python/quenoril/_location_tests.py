"""The location tests built on spatial signs and ranks: the one-sample spatial sign and
signed-rank tests and the several-sample spatial rank test, with chi-square p-values or
permutation p-values from the scores computed once."""

from __future__ import annotations

import dataclasses
import operator
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Iterator

import numpy as np
import numpy.typing as npt

from . import _threads
from ._ranks import _in_sample
from ._shape import (checked_shape, inverse_root, shape_of_ranks, shape_of_signed_ranks,
                     shape_of_signs, standardised)
from ._statistics import checked_center, checked_sample, signed_ranks_about, signs_about

# Permutations are drawn and scored this many at a time (the block is part of what a seed
# gives: a seed's p-value is the same at any worker count, not at another block size).
_PERMUTATION_BLOCK = 256
# A permuted statistic counts as at least the observed one when it falls short by no more
# than this share of it: the sums of a permutation are formed in another order than the
# observed statistic's, and ties in exact arithmetic (sign changes of a symmetric sample)
# must count as ties.
_TIE_SHARE = 1e-12


@dataclasses.dataclass(frozen=True)
class SpatialTestResult:
    """The result of a spatial location test, unpacking as (statistic, pvalue) as SciPy's
    results do.

    Attributes
    ----------
    statistic : float
        Q^2, the test statistic.
    pvalue : float
        The p-value: by permutation if permutations > 0, else from the chi-square
        distribution with df degrees of freedom.
    df : int
        The degrees of freedom of the chi-square approximation.
    method : str
        The test, its standardisation and how its p-value was found.
    permutations : int
        The number of random permutations behind the p-value (0: the chi-square one).
    chi2_pvalue : float
        The chi-square p-value, also when the p-value is a permutation one.
    """

    statistic: float
    pvalue: float
    df: int
    method: str
    permutations: int = 0
    chi2_pvalue: float = np.nan

    def __iter__(self) -> Iterator[float]:
        return iter((self.statistic, self.pvalue))

    def __len__(self) -> int:
        return 2

    def __getitem__(self, index: int) -> float:
        return (self.statistic, self.pvalue)[index]


def _permutation_count(permutations: Any) -> int:
    try:
        count = operator.index(permutations)
    except TypeError:
        count = None
    if count is None or isinstance(permutations, bool) or count < 0:
        raise ValueError(f"permutations must be a non-negative integer, not {permutations!r}")
    return count


def _whitened(scores: npt.NDArray[np.float64], what: str) -> npt.NDArray[np.float64]:
    """The scores s_i times L^(-T), L the Cholesky factor of B = (1/n) sum s_i s_i^T, so that
    Q^2 forms become squared lengths; a clear error if B is singular."""
    n = scores.shape[0]
    b = scores.T @ scores / n
    b = (b + b.T) / 2
    try:
        factor = np.linalg.cholesky(b)
        # A condition number of B past 1e14 leaves Q^2 to the rounding: singular as well.
        diagonal = np.diag(factor)
        if not np.isfinite(factor).all() or diagonal.min() <= 1e-7 * diagonal.max():
            raise np.linalg.LinAlgError
    except np.linalg.LinAlgError:
        raise ValueError(f"B, the mean of the {what}' outer products, is singular: the "
                         "points (their scores) lie in a subspace of lower dimension, so "
                         "Q^2 is not defined") from None
    import scipy.linalg

    return scipy.linalg.solve_triangular(factor, scores.T, lower=True).T


def _chi2_pvalue(statistic: float, df: int) -> float:
    from scipy.stats import chi2

    return float(chi2.sf(statistic, df))


def _scipy() -> None:
    try:
        import scipy.linalg  # noqa: F401
        import scipy.stats  # noqa: F401
    except ImportError:
        raise ImportError("the spatial location tests need SciPy for their p-values: install "
                          "it (pip install 'quenoril[stats]' or scipy)") from None


def _subset_tables(whitened: npt.NDArray[np.float64]):
    """The points taken eight at a time, each group's 256 subset sums tabled: one table per
    coordinate, entry g * 256 + s the sum over the points 8 g + b of group g whose bit b is
    set in s; and the offsets g * 256 of the groups."""
    n, p = whitened.shape
    groups = -(-n // 8)
    padded = np.zeros((groups * 8, p))
    padded[:n] = whitened
    members = ((np.arange(256)[:, None] >> np.arange(8)) & 1).astype(np.float64)
    tables = [(padded[:, c].reshape(groups, 8) @ members.T).ravel() for c in range(p)]
    return tables, np.arange(groups, dtype=np.intp) * 256


class _SubsetSums:
    """The sums of the points whose bits are set in each row of a block of draws (one byte
    per group of eight points): len(offsets) lookups per coordinate, into working arrays
    kept from block to block (fresh ones of this size would cost their pages each time)."""

    def __init__(self, whitened: npt.NDArray[np.float64]):
        self.tables, self.offsets = _subset_tables(whitened)
        shape = (_PERMUTATION_BLOCK, self.offsets.shape[0])
        self.index = np.empty(shape, dtype=np.intp)
        self.looked_up = np.empty(shape)

    def __call__(self, draws: npt.NDArray[np.uint8]) -> npt.NDArray[np.float64]:
        size = draws.shape[0]
        index, looked_up = self.index[:size], self.looked_up[:size]
        np.add(draws, self.offsets, out=index)
        sums = np.empty((size, len(self.tables)))
        for c, table in enumerate(self.tables):
            table.take(index, mode="wrap", out=looked_up)
            sums[:, c] = looked_up.sum(axis=1)
        return sums


def _sign_change_sums(whitened: npt.NDArray[np.float64], count: int,
                      rng: np.random.Generator) -> npt.NDArray[np.float64]:
    """sum_i e_i y_i for `count` independent draws of random signs e_i = +-1, one row per
    draw: a draw is one random byte per group of eight points (_subset_tables), the points
    with sign +1 counting twice beside the total (sum e_i y_i = 2 sum_+ - total), so that a
    draw costs n / 8 lookups per coordinate."""
    subset_sums = _SubsetSums(whitened)
    groups = subset_sums.offsets.shape[0]
    total = whitened.sum(axis=0)
    sums = np.empty((count, whitened.shape[1]))
    for begin in range(0, count, _PERMUTATION_BLOCK):
        size = min(_PERMUTATION_BLOCK, count - begin)
        draws = rng.integers(0, 256, size=(size, groups), dtype=np.uint8)
        sums[begin:begin + size] = 2 * subset_sums(draws) - total
    return sums


def _permutation_pvalue(statistic: float, permuted: npt.NDArray[np.float64]) -> float:
    tied = statistic - _TIE_SHARE * abs(statistic)
    return float((1 + np.count_nonzero(permuted >= tied)) / (1 + permuted.shape[0]))


def _one_sample_test(scores: npt.NDArray[np.float64], what: str, method: str,
                     permutations: int, seed: Any) -> SpatialTestResult:
    n, p = scores.shape
    whitened = _whitened(scores, what)
    total = whitened.sum(axis=0)
    statistic = float(total @ total / n)
    chi2 = _chi2_pvalue(statistic, p)
    if permutations == 0:
        return SpatialTestResult(statistic, chi2, p, method, 0, chi2)
    sums = _sign_change_sums(whitened, permutations, np.random.default_rng(seed))
    permuted = np.einsum("ij,ij->i", sums, sums) / n
    return SpatialTestResult(statistic, _permutation_pvalue(statistic, permuted), p,
                             f"{method}, p-value by {permutations} random sign changes",
                             permutations, chi2)


def _nan_result(df: int, method: str, permutations: int) -> SpatialTestResult:
    return SpatialTestResult(np.nan, np.nan, df, method, permutations, np.nan)


def _inner_root(shape: Any, p: int, inner):
    """V^(-1/2) for a test's shape=: None, the inner shape (inner() computes it) or a matrix."""
    if shape is None:
        return None
    if isinstance(shape, str):
        if shape != "inner":
            raise ValueError(f"shape must be None, 'inner' or a {p} x {p} matrix, not {shape!r}")
        return inverse_root(inner())
    return inverse_root(checked_shape(shape, p))


def _method(name: str, shape: Any, inner_name: str) -> str:
    if shape is None:
        return name
    if isinstance(shape, str):
        return f"{name}, standardised by {inner_name}"
    return f"{name}, standardised by the shape given"


def spatial_sign_test(x: Any, mu: Any = None, *, shape: Any = None, permutations: int = 0,
                      seed: Any = None, nan_policy: str = "propagate") -> SpatialTestResult:
    """The one-sample spatial sign test of the hypothesis that the spatial median of the
    distribution of x is mu.

    With U_i = U(x_i - mu), the spatial signs about mu, T = (1/n) sum U_i and
    B = (1/n) sum U_i U_i^T, the statistic is Q^2 = n T^T B^(-1) T, asymptotically
    chi-square with p degrees of freedom under the hypothesis.

    Parameters
    ----------
    x : (n, p) array_like or pandas.DataFrame
        The sample, one point per row, taken as `spatial_ranks` takes it; finite.
    mu : (p,) array_like, optional
        The hypothesised spatial median (default: the origin).
    shape : None, 'inner' or (p, p) array_like, optional
        None tests the signs of x - mu as they are (a test invariant under rotations and
        scaling). 'inner' first standardises x - mu by Tyler's shape about mu
        (`sign_shape` with center=mu), which makes the test affine invariant: the statistic
        is the same (to the shape's tolerance) for A x + b with mu moved to A mu + b. A
        symmetric positive definite matrix V standardises by V^(-1/2).
    permutations : int, optional
        0 (the default) for the chi-square p-value; K > 0 for the permutation p-value
        (1 + #{Q^2* >= Q^2}) / (1 + K) over K random sign changes of the U_i, the signs
        computed once.
    seed : None, int or numpy.random.Generator, optional
        The random numbers of the permutations, as `numpy.random.default_rng` takes them:
        the same seed gives the same p-value.
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        'propagate' gives a statistic and p-value of NaN; 'omit' drops the points with a
        NaN; 'raise' refuses them.

    Returns
    -------
    result : SpatialTestResult
        statistic (Q^2), pvalue, df (p), method, permutations and chi2_pvalue; unpacks as
        (statistic, pvalue).

    Raises
    ------
    ValueError
        For fewer than 2 points, a mu of the wrong length, an infinite coordinate, B
        singular (the signs in a lower-dimensional subspace), or what `spatial_ranks`
        refuses.

    Notes
    -----
    Points equal to mu have the zero sign and add nothing to T or B. The signs are the
    library's bits (see `spatial_signs`); T, B and Q^2 are NumPy's arithmetic. The
    permutation p-value is exact for a sample symmetric about mu (as the sign changes are
    then equally likely); ties (within a relative 1e-12) count as exceedances.

    References
    ----------
    Möttönen, J. and Oja, H. (1995). Multivariate spatial sign and rank methods. Journal of
    Nonparametric Statistics 5, 201-213.
    Oja, H. and Randles, R. H. (2004). Multivariate nonparametric tests. Statistical
    Science 19, 598-605.
    Oja, H. (2010). Multivariate Nonparametric Methods with R. Springer, chapter 6.

    Examples
    --------
    >>> import numpy as np, quenoril
    >>> x = np.random.default_rng(0).standard_normal((100, 2)) + [0.5, 0.0]
    >>> result = quenoril.spatial_sign_test(x)
    >>> result.df, bool(result.pvalue < 0.05)
    (2, True)
    """
    _scipy()
    count = _permutation_count(permutations)
    sample = checked_sample(x, None, nan_policy, least=2)
    p = sample.points.shape[1]
    center = np.zeros(p) if mu is None else checked_center(mu, p, "mu")
    if not np.isfinite(center).all():
        raise ValueError("mu has a value that is not finite")
    method = _method("spatial sign test", shape, "Tyler's shape about mu")
    if sample.has_nan:
        return _nan_result(p, method, count)
    ones = np.ones(sample.points.shape[0])
    root = _inner_root(shape, p, lambda: shape_of_signs(sample.points, ones, center))
    difference = np.asfortranarray(sample.points - center)
    if root is not None:
        difference = standardised(difference, root)
    signs = signs_about(difference, np.zeros(p))
    return _one_sample_test(signs, "signs", method, count, seed)


def spatial_signed_rank_test(x: Any, mu: Any = None, *, shape: Any = None,
                             permutations: int = 0, seed: Any = None, workers: int = 1,
                             nan_policy: str = "propagate") -> SpatialTestResult:
    """The one-sample spatial signed-rank test of the hypothesis that the distribution of x
    is symmetric about mu.

    With Q_i the spatial signed ranks of the points about mu (`spatial_signed_ranks` with
    center=mu), T = (1/n) sum Q_i and B = (1/n) sum Q_i Q_i^T, the statistic is
    Q^2 = n T^T B^(-1) T, asymptotically chi-square with p degrees of freedom under the
    hypothesis.

    Parameters
    ----------
    x : (n, p) array_like or pandas.DataFrame
        The sample, one point per row, taken as `spatial_ranks` takes it; finite.
    mu : (p,) array_like, optional
        The hypothesised centre of symmetry (default: the origin).
    shape : None, 'inner' or (p, p) array_like, optional
        None ranks x - mu as it is. 'inner' first standardises x - mu by the signed-rank
        shape about mu: the shape V at which the signed ranks of V^(-1/2)(x_i - mu) satisfy
        p C / tr C = I (the iteration of `rank_shape` with the signed ranks about mu), which
        makes the test affine invariant. A symmetric positive definite matrix V
        standardises by V^(-1/2).
    permutations : int, optional
        0 for the chi-square p-value; K > 0 for the permutation p-value over K random sign
        changes (each signed rank changes sign with its point), the signed ranks computed
        once.
    seed : None, int or numpy.random.Generator, optional
        The random numbers of the permutations, as `numpy.random.default_rng` takes them.
    workers : int, optional
        Threads for the signed ranks, as in `spatial_ranks`; the same result at any count.
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        'propagate' gives a statistic and p-value of NaN; 'omit' drops the points with a
        NaN; 'raise' refuses them.

    Returns
    -------
    result : SpatialTestResult
        statistic (Q^2), pvalue, df (p), method, permutations and chi2_pvalue; unpacks as
        (statistic, pvalue).

    Raises
    ------
    ValueError
        As `spatial_sign_test`.

    Notes
    -----
    The signed ranks are the library's bits (an O(n^2) step, on `workers` threads); T, B
    and Q^2 are NumPy's arithmetic. Under symmetry about mu the sign changes of the points
    are equally likely and change the signs of their signed ranks only, which makes the
    permutation p-value exact.

    References
    ----------
    Möttönen, J. and Oja, H. (1995). Multivariate spatial sign and rank methods. Journal of
    Nonparametric Statistics 5, 201-213.
    Oja, H. and Randles, R. H. (2004). Multivariate nonparametric tests. Statistical
    Science 19, 598-605.
    Oja, H. (2010). Multivariate Nonparametric Methods with R. Springer, chapter 6.

    Examples
    --------
    >>> import numpy as np, quenoril
    >>> x = np.random.default_rng(0).standard_normal((100, 2))
    >>> statistic, pvalue = quenoril.spatial_signed_rank_test(x, permutations=999, seed=1)
    >>> bool(pvalue > 0.05)
    True
    """
    _scipy()
    count = _permutation_count(permutations)
    threads = _threads.thread_count(workers)
    sample = checked_sample(x, None, nan_policy, least=2)
    n, p = sample.points.shape
    center = np.zeros(p) if mu is None else checked_center(mu, p, "mu")
    if not np.isfinite(center).all():
        raise ValueError("mu has a value that is not finite")
    method = _method("spatial signed-rank test", shape, "the signed-rank shape about mu")
    if sample.has_nan:
        return _nan_result(p, method, count)
    ones = np.ones(n)
    root = _inner_root(shape, p,
                       lambda: shape_of_signed_ranks(sample.points, ones, center, threads))
    difference = np.asfortranarray(sample.points - center)
    if root is not None:
        difference = standardised(difference, root)
    scores = signed_ranks_about(difference, ones, np.zeros(p), threads)
    return _one_sample_test(scores, "signed ranks", method, count, seed)


def _pooled(samples, nan_policy: str):
    """The samples checked and pooled: the pooled points and each sample's size."""
    if len(samples) < 2:
        raise ValueError(f"spatial_rank_test needs at least 2 samples, not {len(samples)}")
    parts = []
    for g, sample in enumerate(samples):
        try:
            parts.append(checked_sample(sample, None, nan_policy, name=f"sample {g}"))
        except ValueError as error:
            message = str(error)
            raise ValueError(message if message.startswith(f"sample {g}")
                             else f"sample {g}: {message}") from None
    dimensions = {part.points.shape[1] for part in parts}
    if len(dimensions) > 1:
        raise ValueError("the samples differ in their number of coordinates: "
                         + ", ".join(str(part.points.shape[1]) for part in parts))
    sizes = np.array([part.points.shape[0] for part in parts])
    points = np.asfortranarray(np.concatenate([part.points for part in parts]))
    return points, sizes, any(part.has_nan for part in parts)


_POPCOUNT = np.array([bin(v).count("1") for v in range(256)], dtype=np.intp)


def _subset_draw_sums(whitened: npt.NDArray[np.float64], m: int, count: int,
                      rng: np.random.Generator) -> npt.NDArray[np.float64]:
    """The sums of the whitened ranks over `count` independent uniform random m-subsets of
    the n points (the relabellings of two groups, one of m points), without permuting: each
    point joins a set A by a fair random bit (one byte per group of eight, summed by
    _subset_tables), then points are moved out of A (if it has more than m) or into it (if
    fewer) until it has m, each the first not yet taken among points drawn uniformly at
    random. What this does to the points does not depend on their order, and the set it
    gives always has m points, so every m-subset is equally likely."""
    n, p = whitened.shape
    subset_sums = _SubsetSums(whitened)
    groups = subset_sums.offsets.shape[0]
    coordinates = [np.ascontiguousarray(whitened[:, c]) for c in range(p)]
    sums = np.empty((count, p))
    index_type = np.uint16 if n <= 65536 else np.int64  # uint16 sorts by radix
    for begin in range(0, count, _PERMUTATION_BLOCK):
        size = min(_PERMUTATION_BLOCK, count - begin)
        draws = rng.integers(0, 256, size=(size, groups), dtype=np.uint8)
        draws[:, -1] &= (1 << (n - 8 * (groups - 1))) - 1  # no bits past the last point
        chosen = subset_sums(draws)
        excess = _POPCOUNT[draws].sum(axis=1) - m
        out_of_a = excess > 0  # move out of A, else into A from its complement
        moves = np.abs(excess)
        if moves.max() > 0:
            source = np.where(out_of_a, m + moves, n - m + moves)  # the points to move from
            width = int(np.ceil(1.5 * moves.max() * n / source.min())) + 64
            drawn = rng.integers(0, n, size=(size, width), dtype=index_type)
            in_a = (draws[np.arange(size)[:, None], drawn >> 3]
                    >> (drawn & 7).astype(np.uint8)) & 1
            movable = in_a.astype(bool) == out_of_a[:, None]
            # Each point counts at its first drawing only: stable sorting puts it first
            # among its repeats.
            order = np.argsort(drawn, axis=1, kind="stable")
            ranked = np.take_along_axis(drawn, order, axis=1)
            first_ranked = np.ones(ranked.shape, dtype=bool)
            first_ranked[:, 1:] = ranked[:, 1:] != ranked[:, :-1]
            first = np.empty_like(first_ranked)
            np.put_along_axis(first, order, first_ranked, axis=1)
            usable = movable & first
            moved = usable & (np.cumsum(usable, axis=1) <= moves[:, None])
            shift = np.stack([(c[drawn] * moved).sum(axis=1) for c in coordinates], axis=1)
            for row in np.flatnonzero(moved.sum(axis=1) < moves):
                # Rare: the row's drawing goes on one point at a time.
                seen, found = set(drawn[row].tolist()), int(moved[row].sum())
                while found < moves[row]:
                    point = int(rng.integers(0, n))
                    if point not in seen:
                        seen.add(point)
                        if bool((draws[row, point >> 3] >> (point & 7)) & 1) == out_of_a[row]:
                            shift[row] += whitened[point]
                            found += 1
            chosen -= np.where(out_of_a, 1.0, -1.0)[:, None] * shift
        sums[begin:begin + size] = chosen
    return sums


def _relabelled_sums(whitened: npt.NDArray[np.float64], sizes: npt.NDArray[np.int_],
                     count: int, rng: np.random.Generator, threads: int
                     ) -> npt.NDArray[np.float64]:
    """For `count` random relabellings of the pooled points (uniform permutations, the
    first sizes[0] points to the first group and so on), each group's sum of the whitened
    ranks: an array of shape (count, groups, p). Each block of relabellings draws from a
    generator of its own, seeded from rng in block order, so that the blocks can be shuffled
    on `threads` threads with the same result at any count."""
    n, p = whitened.shape
    groups = sizes.shape[0]
    bounds = np.concatenate([[0], np.cumsum(sizes)])
    # The largest group's sum is the total less the others': it is not gathered.
    largest = int(np.argmax(sizes))
    gathered = [g for g in range(groups) if g != largest]
    coordinates = [np.ascontiguousarray(whitened[:, c]) for c in range(p)]
    total = whitened.sum(axis=0)
    sums = np.empty((count, groups, p))
    starts = list(range(0, count, _PERMUTATION_BLOCK))
    seeds = rng.integers(0, 2**63, size=len(starts))

    def relabel(block: int) -> None:
        begin = starts[block]
        generator = np.random.default_rng(seeds[block])
        # A uniform shuffle of any order is a uniform permutation: one array, shuffled on.
        order = np.arange(n, dtype=np.intp)
        for row in range(begin, min(begin + _PERMUTATION_BLOCK, count)):
            generator.shuffle(order)
            for g in gathered:
                members = order[bounds[g]:bounds[g + 1]]
                for c in range(p):
                    sums[row, g, c] = coordinates[c].take(members).sum()
            sums[row, largest] = total - sums[row, gathered].sum(axis=0)

    if threads == 1 or len(starts) == 1:
        for block in range(len(starts)):
            relabel(block)
    else:
        with ThreadPoolExecutor(max_workers=min(threads, len(starts))) as pool:
            list(pool.map(relabel, range(len(starts))))
    return sums


def _rank_statistic(sums: npt.NDArray[np.float64], sizes: npt.NDArray[np.int_]):
    """sum_g |S_g|^2 / n_g for the group sums S_g of the whitened ranks (last two axes)."""
    return (np.einsum("...gp,...gp->...g", sums, sums) / sizes).sum(axis=-1)


def spatial_rank_test(*samples: Any, shape: Any = None, permutations: int = 0,
                      seed: Any = None, workers: int = 1,
                      nan_policy: str = "propagate") -> SpatialTestResult:
    """The several-sample spatial rank test of the hypothesis that the samples come from the
    same distribution, against differences in location.

    With R_i the spatial ranks of the N pooled points (unweighted), B = (1/N) sum R_i R_i^T
    and Rbar_g the mean rank of sample g (of n_g points), the statistic is
    Q^2 = sum_g n_g Rbar_g^T B^(-1) Rbar_g, asymptotically chi-square with p (c - 1)
    degrees of freedom for c samples under the hypothesis.

    Parameters
    ----------
    *samples : (n_g, p) array_like or pandas.DataFrame
        Two or more samples, each taken as `spatial_ranks` takes x, with the same number of
        coordinates; finite.
    shape : None, 'inner' or (p, p) array_like, optional
        None ranks the pooled points as they are. 'inner' first standardises them by the
        rank shape of the pooled sample (`rank_shape`), which makes the test affine
        invariant. A symmetric positive definite matrix V standardises by V^(-1/2).
    permutations : int, optional
        0 for the chi-square p-value; K > 0 for the permutation p-value over K random
        relabellings of the pooled ranks (computed once) into groups of the samples' sizes.
    seed : None, int or numpy.random.Generator, optional
        The random numbers of the permutations, as `numpy.random.default_rng` takes them.
    workers : int, optional
        Threads for the ranks, as in `spatial_ranks`, and for the relabellings; the same
        result at any count.
    nan_policy : {'propagate', 'omit', 'raise'}, optional
        'propagate' gives a statistic and p-value of NaN; 'omit' drops the points with a
        NaN from their sample; 'raise' refuses them.

    Returns
    -------
    result : SpatialTestResult
        statistic (Q^2), pvalue, df (p (c - 1)), method, permutations and chi2_pvalue;
        unpacks as (statistic, pvalue).

    Raises
    ------
    ValueError
        For fewer than 2 samples, a sample without points, samples that differ in their
        number of coordinates, an infinite coordinate, B singular, or what `spatial_ranks`
        refuses (the message names the sample).

    Notes
    -----
    The pooled ranks are the library's bits (one O(N^2) call, on `workers` threads); B, the
    mean ranks and Q^2 are NumPy's arithmetic. For two samples the test is the spatial
    rank version of the Wilcoxon-Mann-Whitney test, for several that of the Kruskal-Wallis
    test.

    References
    ----------
    Möttönen, J. and Oja, H. (1995). Multivariate spatial sign and rank methods. Journal of
    Nonparametric Statistics 5, 201-213.
    Oja, H. and Randles, R. H. (2004). Multivariate nonparametric tests. Statistical
    Science 19, 598-605.
    Oja, H. (2010). Multivariate Nonparametric Methods with R. Springer, chapter 11.

    Examples
    --------
    >>> import numpy as np, quenoril
    >>> rng = np.random.default_rng(0)
    >>> a, b = rng.standard_normal((60, 3)), rng.standard_normal((50, 3)) + 0.8
    >>> result = quenoril.spatial_rank_test(a, b)
    >>> result.df, bool(result.pvalue < 0.01)
    (3, True)
    """
    _scipy()
    count = _permutation_count(permutations)
    threads = _threads.thread_count(workers)
    points, sizes, has_nan = _pooled(samples, nan_policy)
    n, p = points.shape
    df = p * (sizes.shape[0] - 1)
    method = _method("spatial rank test", shape, "the rank shape of the pooled sample")
    if has_nan:
        return _nan_result(df, method, count)
    ones = np.ones(n)
    root = _inner_root(shape, p, lambda: shape_of_ranks(points, ones, threads))
    if root is not None:
        points = standardised(points, root)
    whitened = _whitened(_in_sample(points, ones, threads), "ranks")
    bounds = np.concatenate([[0], np.cumsum(sizes)])
    group_sums = np.stack([whitened[bounds[g]:bounds[g + 1]].sum(axis=0)
                           for g in range(sizes.shape[0])])
    statistic = float(_rank_statistic(group_sums, sizes))
    chi2 = _chi2_pvalue(statistic, df)
    if count == 0:
        return SpatialTestResult(statistic, chi2, df, method, 0, chi2)
    rng = np.random.default_rng(seed)
    smaller = int(np.argmin(sizes))
    if sizes.shape[0] == 2 and abs(n / 2 - sizes[smaller]) <= n / 16:
        # Two groups of near-equal sizes: few points to move, so subsets are drawn directly.
        relabelled = np.empty((count, 2, p))
        relabelled[:, smaller] = _subset_draw_sums(whitened, int(sizes[smaller]), count, rng)
        relabelled[:, 1 - smaller] = whitened.sum(axis=0) - relabelled[:, smaller]
    else:
        relabelled = _relabelled_sums(whitened, sizes, count, rng, threads)
    permuted = _rank_statistic(relabelled, sizes)
    return SpatialTestResult(statistic, _permutation_pvalue(statistic, permuted), df,
                             f"{method}, p-value by {count} random relabellings", count, chi2)
