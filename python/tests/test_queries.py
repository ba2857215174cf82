"""The sample's ranks and depths at other points (at=): the build's query cases bit for bit,
at = x as the in-sample call, and the errors for inputs that cannot be ranked."""

import math

import numpy as np
import pytest
from support import TWO_POINTS, same_bits, sample

import quenoril


@pytest.mark.parametrize("order", ["C", "F"])
def test_query_cases_bit_for_bit(query_cases, order):
    for name, x, w, y, ranks, depths in query_cases:
        at = np.array(y, order=order)
        got = quenoril.spatial_ranks(x, w, at=at, rescale=False)
        assert got.dtype == np.float64 and same_bits(ranks, got), name
        assert same_bits(depths, quenoril.spatial_depth(x, w, at=at, rescale=False)), name


def depth_by_scalars(ranks):
    """1 - |r| row by row in Python floats (binary64, math.sqrt correctly rounded)."""
    depth = []
    for row in ranks.tolist():
        square_sum = 0.0
        for value in row:
            square_sum = square_sum + value * value
        depth.append(1.0 - math.sqrt(square_sum))
    return depth


def test_at_the_sample_itself_gives_the_in_sample_bits(rank_cases):
    for name, x, w, expected in rank_cases:
        assert same_bits(expected, quenoril.spatial_ranks(x, w, at=x, rescale=False)), name
        depth = quenoril.spatial_depth(x, w, rescale=False)
        assert same_bits(depth_by_scalars(expected), depth), name
        assert same_bits(depth, quenoril.spatial_depth(x, w, at=x, rescale=False)), name
        # Scaled or not, at = x takes the sample's own factor.
        assert same_bits(quenoril.spatial_ranks(x, w), quenoril.spatial_ranks(x, w, at=x)), name


def test_depth_adds_the_squares_in_coordinate_order():
    # With 11 coordinates, a reduction along contiguous rows (np.sum, np.linalg.norm or einsum
    # of ranks in C order, as a DataFrame's values can be) adds the squares in blocks, not in
    # coordinate order, which changes the last bits of some depths.
    x, w = sample(31, 300, 11, special=False)
    at, _ = sample(32, 300, 11, special=False)
    for y in (None, at):
        ranks = quenoril.spatial_ranks(x, w, at=y)
        assert same_bits(depth_by_scalars(ranks), quenoril.spatial_depth(x, w, at=y))


def test_depth_is_negative_where_mixed_weights_make_the_rank_longer_than_one():
    # Sample 0 and 1 with weights 2 and -1 (total 1), at 0.5: the term of 0 is 1 * 2, the
    # term of 1 is -1 * -1, so the rank is 3 and the depth 1 - 3.
    assert quenoril.spatial_depth([[0.0], [1.0]], [2.0, -1.0], at=[[0.5]]).tolist() == [-2.0]


@pytest.mark.parametrize("x, at, ranks_shape, depths", [
    (TWO_POINTS, np.empty((0, 2)), (0, 2), []),              # no query points
    (np.empty((2, 0)), np.empty((3, 0)), (3, 0), [1.0] * 3),  # no coordinates: |r| = +0
])
def test_empty_queries(x, at, ranks_shape, depths):
    assert quenoril.spatial_ranks(x, at=at).shape == ranks_shape
    assert quenoril.spatial_depth(x, at=at).tolist() == depths


@pytest.mark.parametrize("function", [quenoril.spatial_ranks, quenoril.spatial_depth])
@pytest.mark.parametrize("x, at, message", [
    (np.empty((0, 2)), None, r"x has no points \(shape \(0, 2\)\)"),
    (np.empty((0, 2)), TWO_POINTS, r"x has no points"),
    (TWO_POINTS, np.zeros((4, 3)), r"at has 3 coordinates per point, x has 2"),
    (TWO_POINTS, np.zeros((4, 1)), r"at has 1 coordinate per point, x has 2"),
    (TWO_POINTS, [0.0, 1.0], r"at must be a 2-dimensional \(m, p\) array, not 1-dimensional"),
    (TWO_POINTS, np.zeros((1, 2, 2)), r"not 3-dimensional"),
    (TWO_POINTS, TWO_POINTS + 1j, r"at must hold real numbers, not dtype complex128"),
    (TWO_POINTS, np.ma.masked_invalid([[np.nan, 0.0]]), r"at is a masked array with 1 masked"),
    (TWO_POINTS, np.broadcast_to(0.0, (2**31, 2)), r"at has shape \(2147483648, 2\)"),
])
def test_refused_queries(function, x, at, message):
    with pytest.raises(ValueError, match=message):
        function(x, at=at)
