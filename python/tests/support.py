"""Helpers of the package's tests: bit comparison, the environment the library's build sets,
samples with special values, and the readers of the table of cases and of the query cases
the build writes. The library's own Python host test (tests/hosts/test_quenoril.py) reads
the table with this file too, without pytest."""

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


def sample(seed, n, p, special=True):
    """Ordinary values with coincident rows, and, if special, an infinite coordinate, signed
    zeros and points whose squared distances overflow or underflow."""
    rng = np.random.default_rng(seed)
    x = np.round(rng.standard_normal((n, p)) * 64) / 64
    if n > 3:
        x[rng.integers(1, n, n // 4)] = x[0]
    w = rng.integers(1, 16, n) / 4.0
    w[rng.random(n) < 0.1] = 0.0
    if special:
        if p > 1:
            x[n // 2, p - 1] = np.inf
        x[n // 3, 0] = -0.0
        x[n // 4, 0] = 1e200
        x[n // 5, 0] = 1e-170
    return x, w


def _hex_values(field, shape=None):
    """Binary64 values from the hexadecimal bit patterns of a field, reshaped column-major."""
    v = np.array([int(h, 16) for h in field.split(" ")], dtype=np.uint64).view(np.float64)
    return v.reshape(shape, order="F") if shape else v


def _case_lines(path):
    """The lines of a cases file after its comments and header, checked against the count
    the header declares."""
    with open(path) as f:
        lines = [line.rstrip("\n") for line in f if not line.startswith("#")]
    declared = int(lines[0].split("\t")[1])
    if len(lines) == 1 or len(lines) - 1 != declared:
        raise RuntimeError(f"read {len(lines) - 1} cases from {path}, expected {declared}")
    return lines[1:]


def read_cases(path):
    """The cases of a file written by tests/hosts/write_cases.cpp, as (name, x, w, expected
    ranks): a header line with the count, then one line per case of tab-separated name, n, p
    and the bits of x (column-major), w and the ranks in hexadecimal."""
    cases = []
    for line in _case_lines(path):
        name, n, p, x, w, expected = line.split("\t")
        n, p = int(n), int(p)
        cases.append((name, _hex_values(x, (n, p)), _hex_values(w),
                      _hex_values(expected, (n, p))))
    return cases


def read_query_cases(path):
    """The query cases of a file written by tests/hosts/write_cases.cpp, as (name, x, w, y,
    expected ranks at y, expected depths at y): a header line with the count, then one line
    per case of tab-separated name, n, p, m and the bits of x (n-by-p, column-major), w, y
    (m-by-p), the ranks (m-by-p) and the depths (m) in hexadecimal."""
    cases = []
    for line in _case_lines(path):
        name, n, p, m, x, w, y, ranks, depths = line.split("\t")
        n, p, m = int(n), int(p), int(m)
        cases.append((name, _hex_values(x, (n, p)), _hex_values(w), _hex_values(y, (m, p)),
                      _hex_values(ranks, (m, p)), _hex_values(depths)))
    return cases


def plain_ranks_at(points, weights, queries):
    """The library's sequence for the sample's ranks at the query points, one Python float
    operation at a time (binary64, each rounded once; math.sqrt correctly rounded): for each
    query y_j, for each sample point k in order, d = y_j - x_k, q = sum of d_c * d_c from +0
    in coordinate order, and unless sqrt(q) == 0, d = d / sqrt(q) * w_k; then d / S is added
    to the accumulator (S the weights summed from +0 in order)."""
    import math

    points = np.asarray(points, dtype=np.float64).tolist()
    queries = np.asarray(queries, dtype=np.float64).tolist()
    weights = np.asarray(weights, dtype=np.float64).tolist()
    total = 0.0
    for weight in weights:
        total = total + weight
    ranks = []
    for y in queries:
        accumulator = [0.0] * len(y)
        for x, weight in zip(points, weights):
            d = [a - b for a, b in zip(y, x)]
            square_sum = 0.0
            for value in d:
                square_sum = square_sum + value * value
            length = math.sqrt(square_sum) if not math.isnan(square_sum) else math.nan
            if length != 0:
                d = [value / length * weight for value in d]
            accumulator = [a + value / total for a, value in zip(accumulator, d)]
        ranks.append(accumulator)
    return np.array(ranks, dtype=np.float64).reshape(len(queries), -1)


def read_statistics_cases(path):
    """The cases of tests/data/statistics_cases.txt (written by write_statistics_cases.py,
    whose header describes the format), as dicts of their fields: name, function, x, and
    where given w, center, groups, inner, expect, df and tolerance."""
    cases, current = [], None
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            key, _, rest = line.rstrip("\n").partition(" ")
            if key == "case":
                current = {"name": rest, "w": None, "center": None, "groups": None,
                           "inner": False, "df": None}
            elif key == "end":
                cases.append(current)
                current = None
            elif key == "function":
                current["function"] = rest
            elif key in ("x", "expect"):
                rows, cols, values = rest.split(" ", 2)
                current[key] = _hex_values(values, (int(rows), int(cols)))
            elif key in ("w", "center"):
                current[key] = _hex_values(rest)
            elif key == "groups":
                current["groups"] = np.array([int(g) for g in rest.split(" ")])
            elif key == "shape":
                current["inner"] = rest == "inner"
            elif key == "df":
                current["df"] = int(rest)
            elif key == "tolerance":
                current["tolerance"] = float(rest)
            else:
                raise RuntimeError(f"{path}: unknown field {key!r}")
    return cases
