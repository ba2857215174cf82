"""pandas DataFrames in, DataFrames with the same index and columns out. pandas is optional
for the package; without it these tests are skipped."""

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
