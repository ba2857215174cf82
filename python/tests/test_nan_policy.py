"""nan_policy=, as SciPy's: 'propagate' hands NaN to the library, 'omit' ranks the complete
points as the sample and gives the others NaN rows, 'raise' refuses a sample with a NaN; a
query point with a NaN gets a NaN row under every policy."""

import numpy as np
import pytest
from support import sample, same_bits

import quenoril

X, W = sample(71, 60, 3, special=False)
Y, _ = sample(72, 25, 3, special=False)
GAPPY_X = X.copy()
GAPPY_X[[4, 31], [1, 0]] = np.nan
GAPPY_W = W.copy()
GAPPY_W[17] = np.nan
OMITTED = np.isin(np.arange(60), [4, 17, 31])
GAPPY_Y = Y.copy()
GAPPY_Y[[2, 9], [0, 2]] = np.nan
QUERY_GAPS = np.isin(np.arange(25), [2, 9])

FUNCTIONS = [quenoril.spatial_ranks, quenoril.spatial_depth]


def rows(result, mask):
    return result[mask] if result.ndim == 1 else result[mask, :]


@pytest.mark.parametrize("function", FUNCTIONS)
@pytest.mark.parametrize("workers", [1, 3])
def test_omit_ranks_the_complete_points_as_the_sample(function, workers):
    got = function(GAPPY_X, GAPPY_W, nan_policy="omit", workers=workers)
    assert got.shape[0] == 60 and np.isnan(rows(got, OMITTED)).all()
    assert same_bits(function(X[~OMITTED], W[~OMITTED]), rows(got, ~OMITTED))
    at = function(GAPPY_X, GAPPY_W, at=GAPPY_Y, nan_policy="omit", workers=workers)
    assert np.isnan(rows(at, QUERY_GAPS)).all()
    expected = function(X[~OMITTED], W[~OMITTED], at=Y[~QUERY_GAPS])
    assert same_bits(expected, rows(at, ~QUERY_GAPS))


@pytest.mark.parametrize("function", FUNCTIONS)
@pytest.mark.parametrize("nan_policy", ["propagate", "omit", "raise"])
def test_a_query_point_with_nan_gets_a_nan_row_and_leaves_the_others(function, nan_policy):
    got = function(X, W, at=GAPPY_Y, nan_policy=nan_policy)
    assert np.isnan(rows(got, QUERY_GAPS)).all()
    assert same_bits(function(X, W, at=Y[~QUERY_GAPS]), rows(got, ~QUERY_GAPS))


@pytest.mark.parametrize("function", FUNCTIONS)
def test_propagate_is_the_default_and_hands_nan_to_the_library(function):
    for x, w in ((GAPPY_X, W), (X, GAPPY_W)):
        got = function(x, w)
        assert np.isnan(got).all()  # a NaN in the sample reaches every rank
        assert same_bits(got, function(x, w, nan_policy="propagate"))
    # Without NaN every policy gives the same bits.
    for nan_policy in ("omit", "raise"):
        assert same_bits(function(X, W), function(X, W, nan_policy=nan_policy))


@pytest.mark.parametrize("x, w, message", [
    (GAPPY_X, W, r"^x has NaN in 2 points \(the first at row 4\) and nan_policy='raise'$"),
    (X, GAPPY_W, r"^x has NaN in 1 point \(the first at row 17\) and nan_policy='raise'$"),
    (np.full((3, 2), np.nan), None, r"^x: every point has a NaN, so nan_policy='omit' leaves "),
])
def test_refused_samples(x, w, message):
    nan_policy = "omit" if "omit" in message else "raise"
    for function in FUNCTIONS:
        with pytest.raises(ValueError, match=message):
            function(x, w, nan_policy=nan_policy)
        with pytest.raises(ValueError, match=message):
            function(x, w, at=Y[:, :x.shape[1]], nan_policy=nan_policy)


@pytest.mark.parametrize("nan_policy", ["ignore", "Omit", None, 1])
def test_unknown_policies_are_refused(nan_policy):
    with pytest.raises(ValueError, match=r"^nan_policy must be one of 'propagate', 'omit', "):
        quenoril.spatial_ranks(X, nan_policy=nan_policy)


def test_pandas_missing_values_count_as_nan():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"a": pd.array([0, 3, None, 1, 5], dtype="Int64"),
                          "b": [0.0, 4.0, 1.0, -2.0, 1.5]}, index=list("pqrst"))
    weights = pd.Series(pd.array([1.0, 2.0, 1.0, None, 0.5], dtype="Float64"),
                        index=list("pqrst"))
    complete = frame.index.isin(["p", "q", "t"])
    ranks = quenoril.spatial_ranks(frame, weights, nan_policy="omit")
    assert ranks.index.equals(frame.index) and ranks.columns.equals(frame.columns)
    assert np.isnan(ranks.to_numpy()[~complete]).all()
    values = frame.to_numpy(dtype=float, na_value=np.nan)
    expected = quenoril.spatial_ranks(values[complete], [1.0, 2.0, 0.5])
    assert same_bits(expected, ranks.to_numpy()[complete])
    depth = quenoril.spatial_depth(frame, weights, nan_policy="omit")
    assert depth.index.equals(frame.index) and np.isnan(depth.to_numpy()[~complete]).all()
    with pytest.raises(ValueError, match=r"x has NaN in 2 points \(the first at row 2\)"):
        quenoril.spatial_ranks(frame, weights, nan_policy="raise")
