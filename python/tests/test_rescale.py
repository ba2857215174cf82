"""rescale=: samples whose squared differences would overflow or underflow are scaled by one
power of two into range, which leaves every other sample's bits alone; rescale=False is the
plain sequence (the table of cases in test_spatial_ranks.py and test_queries.py)."""

import numpy as np
import pytest
from support import sample, same_bits

import quenoril

X, W = sample(61, 150, 3, special=False)
Y, _ = sample(62, 40, 3, special=False)
X_INF = X.copy()
X_INF[7, 1] = np.inf  # travels as before: NaN in its row and its column


@pytest.mark.parametrize("function", [quenoril.spatial_ranks, quenoril.spatial_depth])
@pytest.mark.parametrize("x", [X, X_INF], ids=["finite", "an infinite coordinate"])
@pytest.mark.parametrize("query", [False, True], ids=["in sample", "at other points"])
@pytest.mark.parametrize("exponent", [600, -600, 1000, -1000])
def test_a_power_of_two_gives_the_bits_of_the_unscaled_sample(function, x, query, exponent):
    # x's values are multiples of 2**-6 below 2**9: scaled by 2**exponent each is exact.
    factor = 2.0**exponent
    expected = function(x, W, at=Y if query else None)
    assert same_bits(expected, function(x, W, at=Y if query else None, rescale=False))
    got = function(x * factor, W, at=Y * factor if query else None)
    assert same_bits(expected, got)
    # Without the scaling the squares overflow or underflow: not the sample's ranks (unless
    # the infinite coordinate leaves nothing but NaN, as it does to the depths in sample).
    plain = function(x * factor, W, at=Y * factor if query else None, rescale=False)
    assert same_bits(expected, plain) == bool(np.isnan(expected).all())


@pytest.mark.parametrize("factor", [1e155, 1e-165, 1e300, 1e-300])
@pytest.mark.parametrize("query", [False, True], ids=["in sample", "at other points"])
def test_decimal_factors_give_the_depths_of_the_unscaled_sample(factor, query):
    expected = quenoril.spatial_depth(X, W, at=Y if query else None)
    got = quenoril.spatial_depth(X * factor, W, at=Y * factor if query else None)
    assert np.abs(got - expected).max() < 1e-12
    ranks = quenoril.spatial_ranks(X * factor, W, at=Y * factor if query else None)
    assert np.abs(ranks - quenoril.spatial_ranks(X, W, at=Y if query else None)).max() < 1e-12


def test_workers_and_scaling_give_the_bits_of_one_call():
    x, w = sample(63, 3000, 3, special=False)
    for y in (None, x[:2001] * 2.0**-900):
        one_call = quenoril.spatial_ranks(x * 2.0**-900, w, at=y)
        assert same_bits(one_call, quenoril.spatial_ranks(x * 2.0**-900, w, at=y, workers=3))


def test_differences_wider_than_the_range_keep_the_largest():
    # Differences from 2**-600 to 2**600: no one factor keeps every square normal. The
    # largest stay finite, so the point far out gets its true rank, three unit vectors over
    # the total 4 (the plain sequence: every square overflows and the rank is 0); the pair
    # 2**-600 apart underflows, as in the plain sequence, and adds its tiny raw difference.
    x = np.array([[0.0], [2.0**-600], [1.0], [2.0**600]])
    assert quenoril.spatial_ranks(x, rescale=False)[3, 0] == 0.0
    ranks = quenoril.spatial_ranks(x)
    assert ranks[3, 0] == 0.75 and ranks[2, 0] == 0.25
    assert ranks[0, 0] == -0.5 and ranks[1, 0] == -0.5


@pytest.mark.parametrize("rescale", [None, 1, "yes"])
def test_rescale_is_true_or_false(rescale):
    with pytest.raises(ValueError, match=r"^rescale must be True or False, not "):
        quenoril.spatial_ranks(X, rescale=rescale)
