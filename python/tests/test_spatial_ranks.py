"""spatial_ranks of the installed package: the shared table of cases bit for bit, the inputs
NumPy users pass, and the errors for the others."""

import numpy as np
import pytest
from support import TWO_POINT_RANKS, TWO_POINTS, same_bits

import quenoril


@pytest.mark.parametrize("order", ["C", "F"])
def test_table_of_cases_bit_for_bit(rank_cases, order):
    for name, x, w, expected in rank_cases:
        got = quenoril.spatial_ranks(np.array(x, order=order), w, rescale=False)
        assert got.dtype == np.float64 and got.shape == expected.shape, name
        assert same_bits(expected, got), name


@pytest.mark.parametrize("x, w", [
    (TWO_POINTS, [1.0, 3.0]),
    (TWO_POINTS.tolist(), (1, 3)),                                  # nested lists, ints
    (np.array([[0, 0], [3, 4]], dtype=np.int32), np.array([1, 3], dtype=np.uint8)),
    (np.array([[0, 0], [3, 4]], dtype=np.float32), np.array([1, 3], dtype=np.float32)),
    (np.array([[0.0, 9.0, 0.0], [3.0, 9.0, 4.0]])[:, ::2], [1.0, 3.0]),  # a strided view
    (np.asfortranarray(TWO_POINTS), np.array([1.0, 0.0, 3.0])[::2]),
    (np.ma.masked_array(TWO_POINTS, mask=False), np.ma.masked_array([1.0, 3.0])),
])
def test_inputs_convert_to_float64(x, w):
    got = quenoril.spatial_ranks(x, w)
    assert got.dtype == np.float64
    assert same_bits(TWO_POINT_RANKS, got)


def test_float32_points_are_converted_exactly():
    # Every float32 is a float64: the ranks are those of the converted values.
    rng = np.random.default_rng(20261222)
    x = rng.standard_normal((37, 3)).astype(np.float32)
    assert same_bits(quenoril.spatial_ranks(x.astype(np.float64)), quenoril.spatial_ranks(x))


def test_default_weights_and_empty_samples():
    assert same_bits(quenoril.spatial_ranks(TWO_POINTS), [[-0.3, -0.4], [0.3, 0.4]])
    with pytest.raises(ValueError, match=r"x has no points \(shape \(0, 3\)\)"):
        quenoril.spatial_ranks(np.empty((0, 3)))
    assert quenoril.spatial_ranks(np.empty((2, 0)), [1.0, 2.0]).shape == (2, 0)


@pytest.mark.parametrize("x, w, message", [
    ([0.0, 3.0], None, r"2-dimensional .* not 1-dimensional"),
    (np.zeros((2, 2, 2)), None, r"2-dimensional .* not 3-dimensional"),
    (TWO_POINTS, [1.0, 2.0, 3.0], r"w has 3 weights for 2 points"),
    (TWO_POINTS, [[1.0, 2.0]], r"w must be a 1-dimensional array"),
    (TWO_POINTS + 1j, None, r"x must hold real numbers, not dtype complex128"),
    ([["a", "b"]], None, r"x must hold real numbers, not dtype <U1"),
    (TWO_POINTS > 1, None, r"x must hold real numbers, not dtype bool"),
    (TWO_POINTS, np.array([1, None]), r"w must hold real numbers, not dtype object"),
    (TWO_POINTS.astype(np.longdouble), None, r"convert it to float64"),
    (np.ma.masked_invalid([[0.0, np.nan], [3.0, 4.0]]), None,
     r"x is a masked array with 1 masked value: fill them"),
    (TWO_POINTS, np.ma.masked_array([1.0, 3.0], mask=[True, True]),
     r"w is a masked array with 2 masked values"),
    # Shapes beyond 2**31 - 1 with no storage behind them: refused before any copy.
    (np.broadcast_to(0.0, (2**31, 1)), None, r"shape \(2147483648, 1\)"),
    (np.broadcast_to(0.0, (1, 2**31)), None, r"shape \(1, 2147483648\)"),
])
def test_refused_inputs(x, w, message):
    if np.dtype(np.longdouble).itemsize <= 8 and "float64" in message:
        pytest.skip("long double is binary64 on this platform")
    with pytest.raises(ValueError, match=message):
        quenoril.spatial_ranks(x, w)


def test_subnormal_numbers_are_kept():
    # 2**-1060 and a point at 0: the squared distance underflows to zero, so each rank of the
    # plain sequence is the raw difference over the weight total, -2**-1061 and 2**-1061.
    # Given and compared as bit patterns, so that nothing here is computed (or flushed, had
    # loading the module turned on flush-to-zero). Scaled up, the square is normal and the
    # ranks are the unit vectors over the total, -0.5 and 0.5.
    from_bits = lambda *bits: np.array(bits, dtype=np.uint64).view(np.float64)
    x = from_bits(0, 0x4000).reshape(2, 1)
    got = quenoril.spatial_ranks(x, rescale=False)
    assert got.view(np.uint64).ravel().tolist() == [0x8000000000002000, 0x2000]
    assert quenoril.spatial_ranks(x).ravel().tolist() == [-0.5, 0.5]


@pytest.mark.parametrize("make, cause", [
    (lambda: None, r"\(it is None\)"),
    (lambda: {"a": [0.0, 1.0]}, r"\(it is a dict: pass an array or a list of rows\)"),
    (lambda: (row for row in TWO_POINTS), r"\(it is an iterator: pass an array or a list"),
    (lambda: pytest.importorskip("scipy.sparse").csr_matrix(TWO_POINTS),
     r"\(it is a SciPy sparse csr_matrix: pass \.toarray\(\) for its dense values\)"),
    (lambda: np.array([object(), object()]).reshape(2, 1), r"\(a sparse matrix, None, a dict"),
])
def test_objects_that_are_no_numbers_are_named(make, cause):
    with pytest.raises(ValueError, match=r"^x must hold real numbers, not dtype object " + cause):
        quenoril.spatial_ranks(make())
