"""pandas DataFrames in, DataFrames with the same index and columns out (and Series of
depths); query points matched with the sample's columns by name. pandas is optional for the
package; without it these tests are skipped."""

import numpy as np
import pytest
from support import TWO_POINT_RANKS, same_bits

import quenoril

pd = pytest.importorskip("pandas")


def test_index_and_columns_are_kept():
    frame = pd.DataFrame({"u": [0, 3], "v": [0.0, 4.0]}, index=["p", "q"])
    got = quenoril.spatial_ranks(frame, pd.Series([1.0, 3.0], index=["p", "q"]))
    assert isinstance(got, pd.DataFrame)
    assert got.index.equals(frame.index) and got.columns.equals(frame.columns)
    assert same_bits(TWO_POINT_RANKS, got.to_numpy())


def test_nullable_columns_give_nan_for_missing_values():
    frame = pd.DataFrame({"u": pd.array([0, 3, None], dtype="Int64"), "v": [0.0, 4.0, 1.0]})
    assert np.isnan(quenoril.spatial_ranks(frame).to_numpy()).all()
    complete = quenoril.spatial_ranks(frame.iloc[:2]).to_numpy()
    assert same_bits(complete, [[-0.3, -0.4], [0.3, 0.4]])


@pytest.mark.parametrize("columns, message", [
    ({"a": [1.0, 2.0], "b": ["x", "y"]}, r"^x: column 'b' is not numeric$"),
    ({"a": [True, False], "b": [1j, 2j]}, r"^x: columns 'a', 'b' are not numeric$"),
])
def test_non_numeric_columns_are_refused(columns, message):
    with pytest.raises(ValueError, match=message):
        quenoril.spatial_ranks(pd.DataFrame(columns))


@pytest.mark.parametrize("index, outcome", [
    (["p", "q", "s"], "by label"),                       # the frame's labels, in its order
    (["s", "p", "q"], "by label"),                       # the same labels in another order
    ([0, 1, 2], "does not match x's: no weight for the points labelled"),
    (["p", "q", "t"], r"no weight for the points labelled \['s'\]; weights for labels not in x"),
    (["p", "p", "q"], "repeats a label"),
])
def test_a_series_of_weights_is_paired_with_the_points_by_label(index, outcome):
    frame = pd.DataFrame({"u": [0.0, 3.0, 1.0], "v": [0.0, 4.0, -2.0]}, index=["p", "q", "s"])
    by_label = {"p": 1.0, "q": 3.0, "s": 0.5}
    weights = pd.Series([by_label.get(label, 2.0) for label in index], index=index)
    if outcome == "by label":
        expected = quenoril.spatial_ranks(frame.to_numpy(), [1.0, 3.0, 0.5])
        assert same_bits(expected, quenoril.spatial_ranks(frame, weights).to_numpy())
    else:
        with pytest.raises(ValueError, match=outcome):
            quenoril.spatial_ranks(frame, weights)


FRAME = pd.DataFrame({"u": [0.0, 3.0, 1.0], "v": [0.0, 4.0, -2.0]}, index=["p", "q", "s"])
WEIGHTS = [1.0, 3.0, 0.5]
POINTS = np.array([[0.5, 1.0], [3.0, 4.0], [-7.0, 2.5], [0.0, 0.0]])


@pytest.mark.parametrize("columns, outcome", [
    (["u", "v"], "by name"),
    (["v", "u"], "by name"),                         # the same names in another order
    (["u", "w"], r"do not match x's: it lacks x's column 'v'; columns not in x: 'w' \(pass "
                 r"at.to_numpy\(\) to take its columns by position\)$"),
    (["u", "v", "w"], r"match x's: columns not in x: 'w' \("),
    (["u"], r"match x's: it lacks x's column 'v' \("),
    ([0, 1], r"it lacks x's columns 'u', 'v'; columns not in x: 0, 1 \("),
    (["u", "u"], "one of them repeats a name"),
])
def test_query_columns_are_matched_by_name(columns, outcome):
    by_name = {"u": POINTS[:, 0], "v": POINTS[:, 1], "w": POINTS[:, 0] * 2, 0: POINTS[:, 1],
               1: POINTS[:, 0]}
    at = pd.DataFrame(np.column_stack([by_name[c] for c in columns]), columns=columns)
    for function in (quenoril.spatial_ranks, quenoril.spatial_depth):
        if outcome == "by name":
            expected = function(FRAME.to_numpy(), WEIGHTS, at=POINTS)
            assert same_bits(expected, function(FRAME, WEIGHTS, at=at).to_numpy())
        else:
            with pytest.raises(ValueError, match=outcome):
                function(FRAME, WEIGHTS, at=at)


@pytest.mark.parametrize("x, at, columns, index", [
    (FRAME, pd.DataFrame(POINTS, columns=["u", "v"], index=[9, 7, 5, 3]), ["u", "v"],
     [9, 7, 5, 3]),
    (FRAME, POINTS, ["u", "v"], [0, 1, 2, 3]),
    (FRAME.to_numpy(), pd.DataFrame(POINTS, columns=["a", "b"], index=list("wxyz")),
     ["a", "b"], list("wxyz")),
])
def test_results_at_other_points_carry_their_index(x, at, columns, index):
    ranks = quenoril.spatial_ranks(x, WEIGHTS, at=at)
    depth = quenoril.spatial_depth(x, WEIGHTS, at=at)
    assert isinstance(ranks, pd.DataFrame) and isinstance(depth, pd.Series)
    assert list(ranks.columns) == columns and list(ranks.index) == index
    assert list(depth.index) == index
    expected = quenoril.spatial_ranks(FRAME.to_numpy(), WEIGHTS, at=POINTS)
    assert same_bits(expected, ranks.to_numpy())
    assert same_bits(quenoril.spatial_depth(FRAME.to_numpy(), WEIGHTS, at=POINTS), depth)


def test_at_the_frame_itself_gives_the_in_sample_bits():
    weights = pd.Series([0.5, 1.0, 3.0], index=["s", "p", "q"])  # paired by label
    in_sample = quenoril.spatial_ranks(FRAME, weights)
    at_itself = quenoril.spatial_ranks(FRAME, weights, at=FRAME)
    assert at_itself.index.equals(FRAME.index) and at_itself.columns.equals(FRAME.columns)
    assert same_bits(in_sample.to_numpy(), at_itself.to_numpy())
    depth = quenoril.spatial_depth(FRAME, weights)
    assert depth.index.equals(FRAME.index)
    assert same_bits(depth, quenoril.spatial_depth(FRAME, weights, at=FRAME))


def test_non_numeric_query_columns_are_named():
    at = pd.DataFrame({"u": [1.0], "v": ["a"]})
    with pytest.raises(ValueError, match=r"^at: column 'v' is not numeric$"):
        quenoril.spatial_ranks(FRAME, at=at)
