"""Signs, signed ranks, the spatial median and the covariance matrices: the bit-exact ones
against the library's sequence written out in Python, the median against a direct
minimisation, the covariances against their formulas; nan_policy and the errors of every
statistic."""

import doctest
import warnings

import numpy as np
import pytest
from support import plain_ranks_at, same_bits, sample

import quenoril
from quenoril import _statistics

scipy_optimize = pytest.importorskip("scipy.optimize")


def objective(x, w, theta):
    return float(w @ np.sqrt(((x - theta) ** 2).sum(axis=1)))


# --- bit-exact: signs and signed ranks ------------------------------------------------------

@pytest.mark.parametrize("seed, n, p, special", [(1, 25, 3, True), (2, 12, 1, True),
                                                   (3, 30, 2, False), (4, 9, 12, True)])
def test_signs_and_signed_ranks_are_the_librarys_sequence(seed, n, p, special):
    x, w = sample(seed, n, p, special)
    # Magnitudes whose squares leave binary64's range make the package scale the sample by a
    # power of two first (the scaling's own tests cover that): the plain sequence is compared
    # on the other special values, the infinity and the signed zero.
    x[np.isfinite(x) & (np.abs(x) > 1e100)] = 3.0
    x[(x != 0) & (np.abs(x) < 1e-100)] = 0.5
    rng = np.random.default_rng(seed)
    # The plain sequence is the library's: checked once here against wtdr_at_ itself.
    y = rng.standard_normal((4, p))
    assert same_bits(plain_ranks_at(x, w, y), quenoril.spatial_ranks(x, w, at=y))
    for center in (rng.standard_normal(p), x[1]):  # a centre on a sample point too
        signs = quenoril.spatial_signs(x, w, center=center)
        assert same_bits(plain_ranks_at(center[None, :], [1.0], x), signs)
        d = x - center
        signed = quenoril.spatial_signed_ranks(x, w, center=center)
        assert same_bits(plain_ranks_at(np.vstack([d, -d]), np.tile(w, 2), d), signed)
        assert same_bits(signed, quenoril.spatial_signed_ranks(x, w, center=center, workers=3))


def test_signed_ranks_take_the_same_bits_at_any_worker_count():
    x, w = sample(5, 1500, 3, special=False)
    one = quenoril.spatial_signed_ranks(x, w)
    assert same_bits(one, quenoril.spatial_signed_ranks(x, w, workers=4))
    assert same_bits(quenoril.rank_covariance(x, w), quenoril.rank_covariance(x, w, workers=4))


def test_default_center_is_the_weighted_spatial_median():
    x, w = sample(6, 40, 3, special=False)
    median = quenoril.spatial_median(x, w)
    assert same_bits(quenoril.spatial_signs(x, w), quenoril.spatial_signs(x, w, center=median))
    assert same_bits(quenoril.spatial_signed_ranks(x, w),
                     quenoril.spatial_signed_ranks(x, w, center=median))
    assert same_bits(quenoril.sign_covariance(x, w),
                     quenoril.sign_covariance(x, w, center=median))


def test_covariances_are_the_weighted_mean_outer_products():
    x, w = sample(7, 50, 3, special=False)
    share = w / w.sum()
    ranks = quenoril.spatial_ranks(x, w)
    signs = quenoril.spatial_signs(x, w)
    for got, scores in ((quenoril.rank_covariance(x, w), ranks),
                        (quenoril.sign_covariance(x, w), signs)):
        expected = sum(s * np.outer(r, r) for s, r in zip(share, scores))
        assert np.allclose(got, expected, rtol=1e-14, atol=1e-16) and np.array_equal(got, got.T)


# --- the spatial median -----------------------------------------------------------------------

def _heavy_point_sample():
    rng = np.random.default_rng(8)
    x = np.vstack([np.repeat([[1.0, 2.0]], 5, axis=0), rng.standard_normal((6, 2)) * 3])
    return x, np.ones(11)


MEDIAN_SAMPLES = [  # (name, x, w, a sample point that must be the median, or None)
    ("normal p=2", np.random.default_rng(9).standard_normal((40, 2)), np.ones(40), None),
    ("weighted p=3", *sample(10, 30, 3, special=False), None),
    ("heavy repeated point", *_heavy_point_sample(), [1.0, 2.0]),
    ("heavy weighted point", np.array([[0.0, 0.0], [4.0, 0.0], [0.0, 3.0], [-2.0, -1.0]]),
     np.array([1.0, 1.0, 1.0, 5.0]), [-2.0, -1.0]),
    ("far outlier p=4", np.vstack([np.random.default_rng(11).standard_normal((15, 4)),
                                   [[1e6, -1e6, 1e6, 0.0]]]), np.ones(16), None),
    ("one coordinate", np.array([[3.0], [1.0], [7.0], [2.0], [9.0]]), np.ones(5), [3.0]),
]


@pytest.mark.parametrize("name, x, w, sample_point", MEDIAN_SAMPLES,
                         ids=[s[0] for s in MEDIAN_SAMPLES])
def test_median_minimises_the_weighted_distances(name, x, w, sample_point):
    median = quenoril.spatial_median(x, w)
    found = objective(x, w, median)
    # A direct minimisation from the coordinate-wise median does no better.
    direct = scipy_optimize.minimize(lambda t: objective(x, w, t), np.median(x, axis=0),
                                     method="Nelder-Mead",
                                     options={"xatol": 1e-12, "fatol": 1e-14, "maxiter": 20000})
    assert found <= direct.fun * (1 + 1e-10)
    on_point = (x == median).all(axis=1)
    if sample_point is not None:
        assert median.tolist() == sample_point and on_point.any()
    # Zero is a subgradient there: the weighted unit vectors to the other points sum to no
    # more than the weight on the median (to the iteration's tolerance off sample points).
    d = x[~on_point] - median
    pull = (w[~on_point] / np.sqrt((d ** 2).sum(axis=1))) @ d
    slack = 0.0 if on_point.any() else 1e-7 * w.sum()
    assert np.sqrt(pull @ pull) <= w[on_point].sum() + slack


def test_median_is_orthogonally_equivariant_and_warns_at_its_limit(monkeypatch):
    x, w = sample(12, 30, 3, special=False)
    q, _ = np.linalg.qr(np.random.default_rng(13).standard_normal((3, 3)))
    b = np.array([5.0, -7.0, 1.0])
    assert np.allclose(quenoril.spatial_median(x @ q.T + b, w), q @ quenoril.spatial_median(x, w)
                       + b, rtol=0, atol=1e-9)
    monkeypatch.setattr(_statistics, "MEDIAN_ITERATIONS", 2)
    with pytest.warns(quenoril.ConvergenceWarning, match=r"stopped after 2 steps"):
        quenoril.spatial_median(x, w)
    monkeypatch.undo()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        quenoril.spatial_median(x, w)


def test_zero_weights_leave_points_out_of_the_median():
    x, _ = sample(14, 20, 2, special=False)
    w = np.ones(20)
    w[:5] = 0.0
    assert np.allclose(quenoril.spatial_median(x, w), quenoril.spatial_median(x[5:]),
                       rtol=0, atol=1e-10)


# --- nan_policy and refused input ---------------------------------------------------------------

PER_POINT = [quenoril.spatial_signs, quenoril.spatial_signed_ranks]
MATRIX_OR_VECTOR = [quenoril.spatial_median, quenoril.rank_covariance, quenoril.sign_covariance,
                    quenoril.rank_shape, quenoril.sign_shape]


@pytest.mark.parametrize("function", PER_POINT + MATRIX_OR_VECTOR,
                         ids=lambda f: f.__name__)
def test_nan_policy(function):
    x, w = sample(15, 30, 3, special=False)
    x[[4, 17], 1] = np.nan
    kept = np.ones(30, dtype=bool)
    kept[[4, 17]] = False
    with pytest.raises(ValueError, match=r"x has NaN in 2 points \(the first at row 4\) and "
                                         r"nan_policy='raise'"):
        function(x, w, nan_policy="raise")
    omitted = function(x, w, nan_policy="omit")
    complete = function(x[kept], w[kept])
    if function in PER_POINT:
        assert np.isnan(omitted[~kept]).all() and same_bits(omitted[kept], complete)
    else:
        assert same_bits(omitted, complete)
    assert np.isnan(function(x, w)).all()
    with pytest.raises(ValueError, match=r"nan_policy must be one of"):
        function(x, w, nan_policy="drop")


@pytest.mark.parametrize("function, args, message", [
    (quenoril.spatial_median, ([[0.0, 1.0]], [-1.0]), r"w has a negative weight"),
    (quenoril.spatial_median, ([[0.0, 1.0], [2.0, 3.0]], [0.0, 0.0]), r"w sums to zero"),
    (quenoril.spatial_median, ([[0.0, np.inf]],), r"x has an infinite coordinate"),
    (quenoril.spatial_median, (np.empty((0, 2)),), r"x has no points"),
    (quenoril.spatial_median, ([["a", "b"]],), r"x must hold real numbers"),
    (quenoril.spatial_signs, ([[0.0, np.inf]],), r"default center, needs finite points"),
    (quenoril.spatial_signs, ([[0.0, 1.0]], None, [0.0]), r"center must be a vector of 2"),
    (quenoril.spatial_signed_ranks, ([[0.0, 1.0]], None, "middle"),
     r"center must hold real numbers"),
    (quenoril.rank_covariance, ([[0.0, 1.0]], [1.0, 2.0]), r"w has 2 weights for 1 points"),
])
def test_refused_input(function, args, message):
    x, *rest = args
    w = rest[0] if rest else None
    kwargs = {"center": rest[1]} if len(rest) > 1 else {}
    with pytest.raises(ValueError, match=message):
        function(x, w, **kwargs)


def test_data_frames_keep_their_labels():
    pandas = pytest.importorskip("pandas")
    x, w = sample(16, 20, 2, special=False)
    frame = pandas.DataFrame(x, columns=["u", "v"], index=range(100, 120))
    signs = quenoril.spatial_signs(frame, w)
    assert list(signs.index) == list(range(100, 120)) and list(signs.columns) == ["u", "v"]
    assert same_bits(signs.to_numpy(), quenoril.spatial_signs(x, w))
    median = quenoril.spatial_median(frame, w)
    assert list(median.index) == ["u", "v"]
    assert list(quenoril.sign_covariance(frame, w).columns) == ["u", "v"]


def test_docstring_examples_run():
    from quenoril import _location_tests, _shape

    for module in (_statistics, _shape, _location_tests):
        failed, attempted = doctest.testmod(module, optionflags=doctest.ELLIPSIS)
        assert attempted > 0 and failed == 0, module.__name__


def test_the_statistics_page_example_prints_what_the_page_shows(tmp_path):
    # The worked example of docs/statistics.md, run with the installed package.
    pytest.importorskip("sklearn")
    import re
    import subprocess
    import sys
    from pathlib import Path

    page = (Path(__file__).resolve().parents[2] / "docs" / "statistics.md").read_text()
    example = page[page.index("## A worked example"):]
    code = re.search(r"```python\n(.*?)```", example, re.S).group(1)
    shown = re.search(r"prints\n\n```text\n(.*?)```", example, re.S).group(1)
    run = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                         text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout == shown


def test_scipy_is_imported_by_the_tests_p_values_only(tmp_path):
    import subprocess
    import sys

    code = ("import sys, quenoril; x = [[0.0, 1.0], [2.0, 0.5], [1.0, 3.0], [-1.0, 0.0]];"
            "quenoril.rank_shape(x); quenoril.spatial_median(x); print('scipy' in sys.modules);"
            "quenoril.spatial_sign_test(x); print('scipy' in sys.modules)")
    run = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                         text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == ["False", "True"]
