"""Shapes and shape=: the ranks of the standardised sample bit for bit, the fixed-point
condition and affine equivariance of rank_shape and sign_shape, the affine invariance that
shape="inner" gives, and the errors."""

import warnings

import numpy as np
import pytest
import scipy.linalg
from support import same_bits

import quenoril
from quenoril import _shape

RNG_SEED = 20270102


def elliptical(seed, n, p, heavy=False):
    """n points of a skewed-axes elliptical sample in p dimensions, heavy-tailed if asked."""
    rng = np.random.default_rng(seed)
    z = rng.standard_normal((n, p))
    if heavy:
        z = z / np.abs(rng.standard_normal((n, 1)))
    mixing = rng.standard_normal((p, p)) + 2 * np.eye(p)
    return z @ mixing.T + rng.standard_normal(p)


def inverse_root(v):
    """V^(-1/2) by SciPy's matrix square root: another computation than the package's."""
    return np.linalg.inv(np.real(scipy.linalg.sqrtm(v)))


def fixed_point_error(scores, weights):
    p = scores.shape[1]
    share = weights / weights.sum()
    c = (scores * share[:, None]).T @ scores
    return np.linalg.norm(p * c / np.trace(c) - np.eye(p))


def trace_p(v):
    return v * (v.shape[0] / np.trace(v))


# --- shape= of spatial_ranks and spatial_depth ------------------------------------------------

@pytest.mark.parametrize("scales", [[4.0, 0.25, 16.0], [1.0, 1.0, 1.0], [2.0**-20, 2.0**18, 1.0]])
def test_a_diagonal_shape_ranks_the_coordinates_divided_by_its_roots(scales):
    # Powers of four: V^(-1/2) is diag(1/sqrt(d)) exactly, so the standardised sample is known
    # bit for bit without the package (no zero coordinates, whose sign a product could flip).
    rng = np.random.default_rng(RNG_SEED)
    x = rng.standard_normal((40, 3)) + 0.5
    y = rng.standard_normal((7, 3)) + 0.5
    w = rng.integers(1, 5, 40).astype(float)
    z, at = x / np.sqrt(scales), y / np.sqrt(scales)
    v = np.diag(scales)
    assert same_bits(quenoril.spatial_ranks(z, w), quenoril.spatial_ranks(x, w, shape=v))
    assert same_bits(quenoril.spatial_ranks(z, w, at=at),
                     quenoril.spatial_ranks(x, w, at=y, shape=v))
    assert same_bits(quenoril.spatial_depth(z, w, at=at),
                     quenoril.spatial_depth(x, w, at=y, shape=v))


def test_a_full_shape_ranks_the_sample_standardised_by_its_symmetric_root():
    x = elliptical(1, 60, 3)
    y = elliptical(2, 9, 3)
    w = np.arange(1.0, 61.0)
    v = np.array([[2.0, 0.7, -0.3], [0.7, 1.0, 0.2], [-0.3, 0.2, 0.5]])
    root = _shape.inverse_root(v)
    z, at = _shape.standardised(x, root), _shape.standardised(y, root)
    # The package's standardisation is V^(-1/2) x with the symmetric root (a Cholesky factor
    # would rotate the ranks) ...
    assert np.allclose(z, x @ inverse_root(v), rtol=0, atol=1e-13)
    # ... and the ranks are the library's bits on those coordinates, in sample and at y.
    for workers in (1, 3):
        assert same_bits(quenoril.spatial_ranks(z, w),
                         quenoril.spatial_ranks(x, w, shape=v, workers=workers))
        assert same_bits(quenoril.spatial_ranks(z, w, at=at),
                         quenoril.spatial_ranks(x, w, at=y, shape=v, workers=workers))
        assert same_bits(quenoril.spatial_depth(z, w), quenoril.spatial_depth(x, w, shape=v))


def test_inner_shape_is_rank_shape_and_makes_ranks_and_depth_affine_invariant():
    x = elliptical(3, 80, 3, heavy=True)
    y = elliptical(4, 10, 3)
    w = np.random.default_rng(5).integers(1, 4, 80).astype(float)
    inner = quenoril.spatial_ranks(x, w, shape="inner")
    assert same_bits(quenoril.spatial_ranks(x, w, shape=quenoril.rank_shape(x, w)), inner)
    a = np.array([[3.0, -1.0, 0.0], [0.5, 0.2, 1.0], [0.0, 2.0, -4.0]])
    b = np.array([10.0, -3.0, 7.0])
    moved = quenoril.spatial_ranks(x @ a.T + b, w, shape="inner")
    # The ranks turn by one rotation: their Gram matrix is the same.
    assert np.allclose(inner @ inner.T, moved @ moved.T, rtol=0, atol=1e-7)
    assert not np.allclose(inner, moved, atol=1e-3)
    assert np.allclose(quenoril.spatial_depth(x, w, at=y, shape="inner"),
                       quenoril.spatial_depth(x @ a.T + b, w, at=y @ a.T + b, shape="inner"),
                       rtol=0, atol=1e-7)
    plain = quenoril.spatial_ranks(x, w)
    assert not np.allclose(plain @ plain.T, (lambda r: r @ r.T)(quenoril.spatial_ranks(
        x @ a.T + b, w)), atol=1e-2)


@pytest.mark.parametrize("shape, message", [
    (np.eye(2), r"shape must be a 3 x 3 matrix \(x has 3 coordinates\), not of shape \(2, 2\)"),
    (np.ones(3), r"shape must be a 3 x 3 matrix"),
    (np.array([[1.0, 0.5, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]]), r"shape is not symmetric"),
    (np.diag([1.0, -1.0, 1.0]), r"shape is not positive definite"),
    (np.diag([1.0, np.nan, 1.0]), r"shape has a value that is not finite"),
    (np.eye(3).astype(complex), r"shape must hold real numbers, not dtype complex128"),
    ("outer", r"shape must be None, 'inner' or a 3 x 3 matrix, not 'outer'"),
])
def test_refused_shapes(shape, message):
    x = elliptical(6, 10, 3)
    for function in (quenoril.spatial_ranks, quenoril.spatial_depth):
        with pytest.raises(ValueError, match=message):
            function(x, shape=shape)


# --- rank_shape and sign_shape -----------------------------------------------------------------

SAMPLES = [  # (name, x, w)
    ("normal p=2", elliptical(10, 50, 2), None),
    ("heavy p=3 weighted", elliptical(11, 120, 3, heavy=True),
     np.random.default_rng(12).integers(0, 5, 120).astype(float)),
    ("normal p=5", elliptical(13, 200, 5), None),
    ("skewed p=3", np.exp(elliptical(14, 90, 3) / 3), None),
]


@pytest.mark.parametrize("name, x, w", SAMPLES, ids=[s[0] for s in SAMPLES])
def test_rank_shape_is_the_fixed_point_and_affine_equivariant(name, x, w):
    n, p = x.shape
    weights = np.ones(n) if w is None else w
    v = quenoril.rank_shape(x, w)
    assert np.array_equal(v, v.T) and np.isclose(np.trace(v), p, rtol=1e-14)
    assert np.linalg.eigvalsh(v)[0] > 0
    # The condition at the matrix returned, with the root taken another way.
    ranks = quenoril.spatial_ranks(x @ inverse_root(v), weights)
    assert fixed_point_error(ranks, weights) <= 1e-8
    rng = np.random.default_rng(n)
    a = rng.standard_normal((p, p)) + np.eye(p)
    moved = quenoril.rank_shape(x @ a.T + rng.standard_normal(p) * 100, w)
    assert np.allclose(moved, trace_p(a @ v @ a.T), rtol=1e-7, atol=1e-9)


@pytest.mark.parametrize("name, x, w", SAMPLES, ids=[s[0] for s in SAMPLES])
def test_sign_shape_is_tylers_fixed_point_and_affine_equivariant(name, x, w):
    n, p = x.shape
    weights = np.ones(n) if w is None else w
    center = np.median(x, axis=0)
    v = quenoril.sign_shape(x, w, center=center)
    assert np.array_equal(v, v.T) and np.isclose(np.trace(v), p, rtol=1e-14)
    signs = quenoril.spatial_signs((x - center) @ inverse_root(v), center=np.zeros(p))
    assert fixed_point_error(signs, weights) <= 1e-8
    rng = np.random.default_rng(n)
    a = rng.standard_normal((p, p)) + np.eye(p)
    b = rng.standard_normal(p) * 100
    moved = quenoril.sign_shape(x @ a.T + b, w, center=a @ center + b)
    assert np.allclose(moved, trace_p(a @ v @ a.T), rtol=1e-7, atol=1e-9)
    # The default centre is the weighted spatial median.
    assert same_bits(quenoril.sign_shape(x, w),
                     quenoril.sign_shape(x, w, center=quenoril.spatial_median(x, w)))


def test_rank_shape_weights_count_as_repeated_points():
    x = elliptical(20, 40, 3)
    w = np.random.default_rng(21).integers(1, 4, 40)
    assert np.allclose(quenoril.rank_shape(x, w), quenoril.rank_shape(np.repeat(x, w, axis=0)),
                       rtol=1e-7, atol=1e-9)


def test_shapes_take_the_same_bits_at_any_worker_count_and_keep_frame_labels():
    pandas = pytest.importorskip("pandas")
    x = elliptical(22, 2000, 3)
    v = quenoril.rank_shape(x)
    assert same_bits(v, quenoril.rank_shape(x, workers=3))
    frame = pandas.DataFrame(x, columns=["a", "b", "c"])
    labelled = quenoril.rank_shape(frame)
    assert list(labelled.index) == list(labelled.columns) == ["a", "b", "c"]
    assert same_bits(v, labelled.to_numpy())


def test_shape_iterations_warn_when_they_stop_at_their_limit(monkeypatch):
    x = elliptical(23, 60, 3, heavy=True)
    monkeypatch.setattr(_shape, "SHAPE_ITERATIONS", 2)
    for shape in (quenoril.rank_shape, quenoril.sign_shape):
        with pytest.warns(quenoril.ConvergenceWarning, match=r"stopped after 2 steps"):
            v = shape(x)
        assert v.shape == (3, 3) and np.isclose(np.trace(v), 3.0)
    monkeypatch.undo()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        quenoril.rank_shape(x)


@pytest.mark.parametrize("x, w, message", [
    (np.array([[0.0, 0.0], [1.0, 1.0], [2.0, 2.0], [5.0, 5.0]]), None,
     r"does not exist for this sample"),
    (np.zeros((1, 2)), None, r"x has 1 point: at least 2 are needed"),
    (elliptical(24, 10, 2), -np.ones(10), r"w has a negative weight"),
    (elliptical(24, 10, 2), np.zeros(10), r"w sums to zero"),
    (np.array([[0.0, np.inf], [1.0, 2.0], [3.0, 1.0]]), None, r"x has an infinite coordinate"),
])
def test_refused_shape_samples(x, w, message):
    for shape in (quenoril.rank_shape, quenoril.sign_shape):
        with pytest.raises(ValueError, match=message):
            shape(x, w)
