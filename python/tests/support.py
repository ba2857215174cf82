"""Helpers of the package's tests: bit comparison, the environment the library's build sets,
and the reader of the table of cases it writes. The library's own Python host test
(tests/hosts/test_quenoril.py) reads the table with this file too, without pytest."""

import os

import numpy as np

TWO_POINTS = np.array([[0.0, 0.0], [3.0, 4.0]])
# The exact ranks are (-0.45, -0.6) and (0.15, 0.2); the first row is one unit in the last
# place away, as dividing by the length and then multiplying by the weight rounds it.
TWO_POINT_RANKS = np.array([[-0.44999999999999996, -0.6000000000000001], [0.15, 0.2]])


def same_bits(a, b):
    """NaN equals NaN (signs and payloads differ between machines); everything else, the sign
    of zero too, bit for bit."""
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and bool(
        np.all((a.view(np.uint64) == b.view(np.uint64)) | (np.isnan(a) & np.isnan(b))))


def required_environment(name):
    value = os.environ.get(name)
    if not value:
        import pytest

        pytest.skip(f"{name} is not set (the library's build sets it)")
    return value


def read_cases(path):
    """The cases of a file written by tests/hosts/write_cases.cpp, as (name, x, w, expected
    ranks): a header line with the count, then one line per case of tab-separated name, n, p
    and the bits of x (column-major), w and the ranks in hexadecimal."""

    def values(field, shape=None):
        v = np.array([int(h, 16) for h in field.split(" ")], dtype=np.uint64).view(np.float64)
        return v.reshape(shape, order="F") if shape else v

    with open(path) as f:
        lines = [line.rstrip("\n") for line in f if not line.startswith("#")]
    declared = int(lines[0].split("\t")[1])
    cases = []
    for line in lines[1:]:
        name, n, p, x, w, expected = line.split("\t")
        n, p = int(n), int(p)
        cases.append((name, values(x, (n, p)), values(w), values(expected, (n, p))))
    if not cases or len(cases) != declared:
        raise RuntimeError(f"read {len(cases)} cases from {path}, expected {declared}")
    return cases
