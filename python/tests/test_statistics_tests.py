"""The location tests: their statistics against the formulas computed from the package's own
signs and ranks, their size under the hypothesis and power under a shift by simulation,
the affine invariance of shape="inner", the permutation p-values (reproducible, the exact
permutation distribution on small samples, close to chi-square on large ones), the result
object and the errors."""

import itertools

import numpy as np
import pytest
from support import same_bits

import quenoril

scipy_linalg = pytest.importorskip("scipy.linalg")
scipy_stats = pytest.importorskip("scipy.stats")

sign_test = quenoril.spatial_sign_test
signed_rank_test = quenoril.spatial_signed_rank_test
rank_test = quenoril.spatial_rank_test


def q2(scores, mean=None):
    """n T^T B^(-1) T for scores with mean T and mean outer product B."""
    n = scores.shape[0]
    t = scores.mean(axis=0) if mean is None else mean
    return n * t @ np.linalg.solve(scores.T @ scores / n, t)


def standardise(x, v):
    return x @ np.linalg.inv(np.real(scipy_linalg.sqrtm(v)))


def shifted(seed, n, p, shift=0.0, heavy=False):
    rng = np.random.default_rng(seed)
    z = rng.standard_normal((n, p))
    if heavy:
        z = z / np.abs(rng.standard_normal((n, 1)))
    return z @ np.array([[1.0, 0.0, 0.0], [0.6, 0.8, 0.0], [0.0, -1.0, 2.0]])[:p, :p].T + shift


SHAPE = np.array([[2.0, 0.5, 0.0], [0.5, 1.0, -0.25], [0.0, -0.25, 0.5]])


def test_statistics_are_the_formulas_of_the_packages_signs_and_ranks():
    x = shifted(1, 40, 3, 0.2, heavy=True)
    mu = np.array([0.1, -0.2, 0.3])
    signs = quenoril.spatial_signs(x, center=mu)
    signed = quenoril.spatial_signed_ranks(x, center=mu)
    cases = [
        (sign_test(x, mu), q2(signs)),
        (signed_rank_test(x, mu), q2(signed)),
        (sign_test(x, mu, shape="inner"), q2(quenoril.spatial_signs(
            standardise(x - mu, quenoril.sign_shape(x, center=mu)), center=np.zeros(3)))),
        (signed_rank_test(x, mu, shape=SHAPE), q2(quenoril.spatial_signed_ranks(
            standardise(x - mu, SHAPE), center=np.zeros(3)))),
    ]
    samples = [x, shifted(2, 25, 3), shifted(3, 31, 3, 0.5)]
    pooled = np.vstack(samples)
    for shape in (None, "inner"):
        ranks = quenoril.spatial_ranks(pooled, shape=shape)
        b = ranks.T @ ranks / len(pooled)
        bounds = np.cumsum([0] + [len(s) for s in samples])
        expected = sum((hi - lo) * r @ np.linalg.solve(b, r) for lo, hi, r in
                       ((lo, hi, ranks[lo:hi].mean(axis=0)) for lo, hi in
                        zip(bounds[:-1], bounds[1:])))
        cases.append((rank_test(*samples, shape=shape), expected))
    for result, expected in cases:
        assert np.isclose(result.statistic, expected, rtol=1e-10, atol=0), result.method
        assert result.df == (6 if result.method.startswith("spatial rank") else 3)
        assert np.isclose(result.pvalue, scipy_stats.chi2.sf(expected, result.df), rtol=1e-8)


ALL_TESTS = [  # (name, a call on one simulated dataset under a shift)
    ("sign", lambda x, y: sign_test(x)),
    ("sign inner", lambda x, y: sign_test(x, shape="inner")),
    ("signed-rank", lambda x, y: signed_rank_test(x)),
    ("signed-rank inner", lambda x, y: signed_rank_test(x, shape="inner")),
    ("rank", lambda x, y: rank_test(x, y)),
    ("rank inner", lambda x, y: rank_test(x, y, shape="inner")),
]


@pytest.mark.parametrize("name, call", ALL_TESTS, ids=[t[0] for t in ALL_TESTS])
def test_size_under_the_hypothesis_and_power_under_a_shift(name, call):
    # 300 samples of 40 points in 2 dimensions (heavy-tailed, so that the normal-theory
    # tests would be off): the chi-square p-value rejects at 5% as often as the binomial
    # distribution allows (99.9% band) under the hypothesis, and most of the time under a
    # shift of one and a half units.
    replicates, n, p = 300, 40, 2
    low, high = scipy_stats.binom.interval(0.999, replicates, 0.05)
    rejected = {0.0: 0, 1.5: 0}
    for shift in rejected:
        for r in range(replicates):
            x = shifted(1000 + r, n, p, shift, heavy=True)
            y = shifted(5000 + r, n, p, 0.0, heavy=True)
            rejected[shift] += call(x, y).pvalue < 0.05
    assert low <= rejected[0.0] <= high
    assert rejected[1.5] >= 0.7 * replicates


PERMUTATION_TESTS = [  # (name, a permutation test of 99 draws on one dataset)
    ("sign", lambda x, y, seed: sign_test(x, permutations=99, seed=seed)),
    ("signed-rank", lambda x, y, seed: signed_rank_test(x, permutations=99, seed=seed)),
    ("rank", lambda x, y, seed: rank_test(x, y, permutations=99, seed=seed)),
]


@pytest.mark.parametrize("name, call", PERMUTATION_TESTS, ids=[t[0] for t in PERMUTATION_TESTS])
def test_permutation_p_values_are_valid_under_the_hypothesis(name, call):
    # The permutation p-value is exact at any n: P(p <= 0.05) = 0.05 with 99 draws, within
    # the binomial band over 300 small samples.
    replicates = 300
    low, high = scipy_stats.binom.interval(0.999, replicates, 0.05)
    rejected = sum(call(shifted(2000 + r, 12, 2), shifted(3000 + r, 10, 2), r).pvalue <= 0.05
                   for r in range(replicates))
    assert low <= rejected <= high


def test_inner_tests_are_affine_invariant():
    x = shifted(4, 50, 3, 0.3, heavy=True)
    y = shifted(5, 40, 3)
    mu = np.array([0.2, 0.0, -0.1])
    a = np.array([[2.0, 1.0, 0.0], [0.0, 0.5, -3.0], [1.0, 0.0, 1.0]])
    b = np.array([3.0, -4.0, 10.0])
    move = lambda points: points @ a.T + b
    pairs = [
        (sign_test(x, mu, shape="inner"), sign_test(move(x), a @ mu + b, shape="inner")),
        (signed_rank_test(x, mu, shape="inner"),
         signed_rank_test(move(x), a @ mu + b, shape="inner")),
        (rank_test(x, y, shape="inner"), rank_test(move(x), move(y), shape="inner")),
    ]
    for before, after in pairs:
        assert np.isclose(before.statistic, after.statistic, rtol=1e-7, atol=0), before.method
    # Without the standardisation the statistics do change.
    assert not np.isclose(sign_test(x, mu).statistic,
                          sign_test(move(x), a @ mu + b).statistic, rtol=1e-2)


def exact_sign_change_pvalue(scores):
    """The permutation p-value over all 2^n sign changes."""
    n = scores.shape[0]
    observed = q2(scores, scores.mean(axis=0))
    b = scores.T @ scores / n
    values = []
    for signs in itertools.product((1.0, -1.0), repeat=n):
        t = (np.array(signs)[:, None] * scores).mean(axis=0)
        values.append(n * t @ np.linalg.solve(b, t))
    return np.mean(np.array(values) >= observed * (1 - 1e-12))


def assignments(points, sizes):
    """Every way to deal the points into groups of the sizes, as lists of index tuples."""
    if len(sizes) == 1:
        yield [tuple(points)]
        return
    for first in itertools.combinations(points, sizes[0]):
        rest = [i for i in points if i not in first]
        for others in assignments(rest, sizes[1:]):
            yield [first] + others


def exact_relabelling_pvalue(ranks, sizes):
    """The permutation p-value over every assignment of the pooled points to the groups."""
    n = ranks.shape[0]
    b = ranks.T @ ranks / n

    def statistic(groups):
        return sum(len(g) * r @ np.linalg.solve(b, r)
                   for g in groups for r in [ranks[list(g)].mean(axis=0)])
    bounds = np.cumsum([0] + sizes)
    observed = statistic([range(lo, hi) for lo, hi in zip(bounds[:-1], bounds[1:])])
    values = [statistic(groups) for groups in assignments(list(range(n)), sizes)]
    return np.mean(np.array(values) >= observed * (1 - 1e-12))


def test_permutation_p_values_estimate_the_exact_permutation_distribution():
    # Small samples whose whole permutation distribution can be listed: with K = 20,000
    # draws the p-value is the exact one within five standard errors (sign changes of 9
    # points in 3 coordinates, the 1260 ways to deal 2 + 4 + 3 points, the 126 of 5 + 4).
    x = shifted(6, 9, 3, 0.4)
    y = shifted(7, 4, 3, -0.3)
    z = shifted(8, 3, 3, 0.2)
    k = 20_000
    checks = [
        (sign_test(x, permutations=k, seed=1),
         exact_sign_change_pvalue(quenoril.spatial_signs(x, center=np.zeros(3)))),
        (signed_rank_test(x, permutations=k, seed=2),
         exact_sign_change_pvalue(quenoril.spatial_signed_ranks(x, center=np.zeros(3)))),
        (rank_test(x[:2], y, z, permutations=k, seed=3),
         exact_relabelling_pvalue(quenoril.spatial_ranks(np.vstack([x[:2], y, z])), [2, 4, 3])),
        # Two groups of near-equal sizes, whose subsets are drawn without permuting.
        (rank_test(x[:5], y, permutations=k, seed=4),
         exact_relabelling_pvalue(quenoril.spatial_ranks(np.vstack([x[:5], y])), [5, 4])),
        (rank_test(y, x[:5], permutations=k, seed=5),
         exact_relabelling_pvalue(quenoril.spatial_ranks(np.vstack([y, x[:5]])), [4, 5])),
    ]
    for result, exact in checks:
        error = np.sqrt(exact * (1 - exact) / k) + 1 / k
        assert 0.02 < exact < 0.98, result.method  # a p-value with room on both sides
        assert abs(result.pvalue - exact) <= 5 * error, result.method


def test_permutation_p_values_are_reproducible_and_near_chi_square_at_large_n():
    x = shifted(8, 2000, 3, 0.02)
    y = shifted(9, 1500, 3)
    for call in (lambda **k: sign_test(x, **k), lambda **k: signed_rank_test(x, **k),
                 lambda **k: rank_test(x, y, **k)):
        first = call(permutations=2000, seed=11)
        assert first.permutations == 2000 and "2000 random" in first.method
        assert first == call(permutations=2000, seed=np.random.default_rng(11))
        assert first.pvalue != call(permutations=2000, seed=13).pvalue
        assert round(first.pvalue * 2001) == first.pvalue * 2001  # (1 + count) / (1 + K)
        assert 0.03 < first.chi2_pvalue < 0.97
        assert abs(first.pvalue - first.chi2_pvalue) < 0.05, first.method


def test_result_unpacks_like_scipys_and_is_frozen():
    result = sign_test(shifted(10, 30, 2, 1.0))
    statistic, pvalue = result
    assert (statistic, pvalue) == (result[0], result[1]) == (result.statistic, result.pvalue)
    assert result.df == 2 and result.method == "spatial sign test" and result.permutations == 0
    with pytest.raises(AttributeError):
        result.pvalue = 1.0


def test_workers_give_the_same_statistics():
    x = shifted(11, 1200, 3, 0.05)
    y = shifted(12, 900, 3)
    for call in (lambda w: signed_rank_test(x, shape="inner", workers=w),
                 lambda w: rank_test(x, y, shape="inner", workers=w)):
        assert same_bits(call(1).statistic, call(4).statistic)
    # The relabellings' blocks of 256, shuffled on several threads: the same p-value.
    relabelled = [rank_test(x[:300], y[:200], permutations=1000, seed=7, workers=w).pvalue
                  for w in (1, 3)]
    assert relabelled[0] == relabelled[1]


@pytest.mark.parametrize("test", [sign_test, signed_rank_test])
def test_one_sample_nan_policy(test):
    x = shifted(13, 30, 2, 0.3)
    x[3, 0] = np.nan
    assert same_bits(test(x, nan_policy="omit").statistic, test(np.delete(x, 3, 0)).statistic)
    assert np.isnan(test(x).statistic) and np.isnan(test(x).pvalue)
    with pytest.raises(ValueError, match=r"nan_policy='raise'"):
        test(x, nan_policy="raise")


def test_rank_test_nan_policy():
    x, y = shifted(14, 20, 2), shifted(15, 15, 2)
    y[0, 1] = np.nan
    assert same_bits(rank_test(x, y, nan_policy="omit").statistic, rank_test(x, y[1:]).statistic)
    assert np.isnan(rank_test(x, y).statistic)
    with pytest.raises(ValueError, match=r"sample 1 has NaN in 1 point"):
        rank_test(x, y, nan_policy="raise")


LINE = np.array([[1.0, 2.0], [2.0, 4.0], [-1.0, -2.0], [3.0, 6.0]])


@pytest.mark.parametrize("call, message", [
    (lambda: sign_test([[1.0, 2.0]]), r"x has 1 point: at least 2 are needed"),
    (lambda: sign_test(LINE), r"B, the mean of the signs' outer products, is singular"),
    (lambda: signed_rank_test(LINE), r"B, the mean of the signed ranks' outer products, is "
                                     r"singular"),
    (lambda: rank_test(LINE, LINE * 2), r"B, the mean of the ranks' outer products"),
    (lambda: sign_test(LINE, [0.0]), r"mu must be a vector of 2 coordinates"),
    (lambda: sign_test(LINE, [0.0, np.inf]), r"mu has a value that is not finite"),
    (lambda: sign_test([["a", "b"], ["c", "d"]]), r"x must hold real numbers"),
    (lambda: sign_test(LINE, permutations=-1), r"permutations must be a non-negative integer"),
    (lambda: sign_test(LINE, permutations=2.5), r"permutations must be a non-negative integer"),
    (lambda: signed_rank_test(LINE, shape="outer"), r"shape must be None, 'inner' or a 2 x 2"),
    (lambda: rank_test(LINE), r"needs at least 2 samples, not 1"),
    (lambda: rank_test(LINE, np.zeros((3, 3))), r"the samples differ in their number of "
                                                r"coordinates: 2, 3"),
    (lambda: rank_test(LINE, np.empty((0, 2))), r"sample 1 has no points|sample 1: x has no"),
    (lambda: rank_test(LINE, [[np.inf, 0.0]]), r"sample 1 has an infinite coordinate"),
    (lambda: rank_test(LINE, [[np.nan, 0.0]], nan_policy="omit"),
     r"sample 1: every point has a NaN"),
])
def test_refused_input(call, message):
    with pytest.raises(ValueError, match=message):
        call()
