"""The statistics of the installed package against the shared cases that the R package's
tests read too (tests/data/statistics_cases.txt): the same statistics in both languages."""

from pathlib import Path

import numpy as np
import pytest
from support import read_statistics_cases, same_bits

import quenoril

pytest.importorskip("scipy")  # the tests' p-values

CASES = read_statistics_cases(Path(__file__).resolve().parents[2] / "tests" / "data"
                              / "statistics_cases.txt")


def computed(case):
    """What the package gives for a case: the function's matrix, or a test's statistic."""
    function = getattr(quenoril, case["function"])
    x, w, center = case["x"], case["w"], case["center"]
    shape = "inner" if case["inner"] else None
    if case["function"] == "spatial_rank_test":
        groups = case["groups"]
        result = function(*[x[groups == g] for g in range(1, groups.max() + 1)], shape=shape)
    elif case["function"].endswith("_test"):
        result = function(x, center, shape=shape)
    else:
        kwargs = {} if center is None else {"center": center}
        return np.asarray(function(x, w, **kwargs)).reshape(case["expect"].shape, order="F")
    assert result.df == case["df"]
    return np.array([[result.statistic]])


def test_every_function_has_cases():
    functions = {case["function"] for case in CASES}
    assert functions == {"spatial_signs", "spatial_signed_ranks", "spatial_median",
                         "rank_covariance", "sign_covariance", "rank_shape", "sign_shape",
                         "spatial_sign_test", "spatial_signed_rank_test", "spatial_rank_test"}
    assert any(case["inner"] for case in CASES) and any(case["w"] is not None for case in CASES)


@pytest.mark.parametrize("case", CASES, ids=[case["name"] for case in CASES])
def test_shared_statistics_cases(case):
    got, expected = computed(case), case["expect"]
    tolerance = case["tolerance"]
    if tolerance == 0:
        assert same_bits(got, expected)
    else:
        assert got.shape == expected.shape
        assert np.all(np.abs(got - expected) <= tolerance * np.abs(expected).max())
