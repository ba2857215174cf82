"""The Python host: the table of cases, bad input, memory orders, and seeded random samples
against a plain loop.

Usage: QUENORIL_LIBRARY=<module> QUENORIL_CASES=<cases file> python3 test_quenoril.py
with examples/python on PYTHONPATH.
"""

import os
import unittest

import numpy as np

import quenoril

SEED = 20261222


def same_bits(a, b):
    """NaN equals NaN; everything else, the sign of zero too, bit for bit."""
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    if a.shape != b.shape:
        return False
    return bool(np.all((a.view(np.uint64) == b.view(np.uint64)) | (np.isnan(a) & np.isnan(b))))


def first_difference(expected, actual):
    for index in np.ndindex(expected.shape):
        if not same_bits(expected[index], actual[index]):
            bits = lambda v: f"{v!r} (0x{np.float64(v).view(np.uint64):016x})"
            return f"at {index}: expected {bits(expected[index])}, got {bits(actual[index])}"
    return "no difference"


def read_cases(path):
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


def reference_ranks(x, w):
    """The ranks by the defining loop, one rounded binary64 operation at a time.

    The squared length and the weight total are summed one term at a time in index order
    (np.sum would sum pairwise); the elementwise array operations are correctly rounded.
    """
    x = np.asarray(x, dtype=np.float64)
    w = np.asarray(w, dtype=np.float64)
    n, p = x.shape
    r = np.empty((n, p))
    with np.errstate(all="ignore"):
        total = np.float64(0.0)
        for k in range(n):
            total = total + w[k]
        for j in range(n):
            acc = np.zeros(p)
            for k in range(n):
                d = x[j] - x[k]
                q = np.float64(0.0)
                for c in range(p):
                    q = q + d[c] * d[c]
                length = np.sqrt(q)
                if length != 0:  # NaN takes this branch too
                    d = (d / length) * w[k]
                d = d / total
                acc = acc + d
            r[j] = acc
    return r


def random_sample(rng, n, p, mix):
    """Points and weights: short binary fractions ("ordinary"), values over the whole exponent
    range with overflowing and underflowing squares ("wide"), or wide values with NaN,
    infinities and signed zeros ("special"). Some rows repeat earlier rows."""

    def value():
        if mix == "ordinary":
            return rng.integers(-1000, 1001) / 64.0
        if mix == "special" and rng.integers(8) == 0:
            return rng.choice([np.nan, np.inf, -np.inf, -0.0, 0.0])
        sign = -1.0 if rng.integers(2) else 1.0
        kind = rng.integers(5)
        if kind == 0:
            return rng.integers(-1000, 1001) / 64.0
        if kind == 1:
            return np.ldexp(sign * (1.0 + rng.random()), int(rng.integers(-1074, 1024)))
        if kind == 2:  # squares overflow
            return np.ldexp(sign * (1.0 + rng.random()), int(rng.integers(512, 1023)))
        if kind == 3:  # squares underflow
            return np.ldexp(sign * (1.0 + rng.random()), int(rng.integers(-1074, -534)))
        return np.ldexp(sign * (1.0 + rng.random()), int(rng.integers(-40, 40)))

    x = np.empty((n, p))
    w = np.empty(n)
    for i in range(n):
        if i > 0 and rng.integers(4) == 0:
            x[i] = x[rng.integers(i)]
        else:
            x[i] = [value() for _ in range(p)]
        kind = rng.integers(8)
        w[i] = (0.0 if kind == 0 else -float(rng.integers(1, 5)) if kind == 1
                else value() if kind == 2 else rng.integers(1, 17) / 4.0)
    return x, w


class TableOfCases(unittest.TestCase):
    cases = read_cases(os.environ["QUENORIL_CASES"])

    def test_cases_bit_for_bit_in_both_memory_orders(self):
        for name, x, w, expected in self.cases:
            for order in ("C", "F"):
                with self.subTest(case=name, order=order):
                    got = quenoril.spatial_ranks(np.array(x, order=order), w)
                    self.assertEqual(got.shape, expected.shape)
                    self.assertTrue(same_bits(expected, got), first_difference(expected, got))

    def test_other_inputs_convert(self):
        # Integer points, a list for the weights, a strided view, and the default weights.
        expected = np.array([[-0.3, -0.4], [0.3, 0.4]])
        self.assertTrue(same_bits(expected, quenoril.spatial_ranks(np.array([[0, 0], [3, 4]]))))
        self.assertTrue(same_bits(expected, quenoril.spatial_ranks([[0, 0], [3, 4]], [2, 2])))
        wide = np.array([[0.0, 9.0, 0.0], [3.0, 9.0, 4.0]])
        self.assertTrue(same_bits(expected, quenoril.spatial_ranks(wide[:, ::2])))

    def test_fortran_float64_is_passed_without_a_copy(self):
        x = np.asfortranarray([[0.0, 0.0], [3.0, 4.0]])
        seen = []
        real = quenoril.load()

        def spy(points, *rest):
            seen.append(points)
            real(points, *rest)

        quenoril._wtdr = spy
        try:
            quenoril.spatial_ranks(x, [1.0, 3.0])
            quenoril.spatial_ranks(np.ascontiguousarray(x), [1.0, 3.0])
        finally:
            quenoril._wtdr = real
        self.assertIs(seen[0], x)
        self.assertTrue(seen[1].flags.f_contiguous)

    def test_empty_samples(self):
        self.assertEqual(quenoril.spatial_ranks(np.empty((0, 3))).shape, (0, 3))
        self.assertEqual(quenoril.spatial_ranks(np.empty((2, 0)), [1.0, 2.0]).shape, (2, 0))


class BadInput(unittest.TestCase):
    def check(self, pattern, x, w=None):
        with self.assertRaisesRegex(ValueError, pattern):
            quenoril.spatial_ranks(x, w)

    def test_errors(self):
        pts = np.array([[0.0, 0.0], [3.0, 4.0]])
        self.check("2-dimensional .* not 1-dimensional", [0.0, 3.0])
        self.check("2-dimensional .* not 3-dimensional", np.zeros((2, 2, 2)))
        self.check("w has 3 weights for 2 points", pts, [1.0, 2.0, 3.0])
        self.check("w must be a 1-dimensional array", pts, [[1.0, 2.0]])
        self.check("x must hold real numbers, not dtype complex128", pts + 1j)
        self.check("x must hold real numbers, not dtype <U1", [["a", "b"]])
        self.check("x must hold real numbers, not dtype bool", pts > 1)
        self.check("w must hold real numbers, not dtype object", pts, np.array([1, None]))
        # Shapes beyond 2**31 - 1 without storage behind them: checked before any copy.
        self.check(r"shape \(2147483648, 1\)", np.broadcast_to(0.0, (2**31, 1)))
        self.check(r"shape \(1, 2147483648\)", np.broadcast_to(0.0, (1, 2**31)))


class RandomSamples(unittest.TestCase):
    def test_matches_plain_loop(self):
        rng = np.random.default_rng(SEED)
        mixes = ("ordinary", "wide", "special")
        for i in range(300):
            n = int(rng.integers(1, 25 if i % 4 == 0 else 10))
            p = int(rng.integers(1, 12 if i % 5 == 0 else 6))
            mix = mixes[i % 3]
            x, w = random_sample(rng, n, p, mix)
            order = "F" if i % 2 else "C"
            got = quenoril.spatial_ranks(np.array(x, order=order), w)
            expected = reference_ranks(x, w)
            self.assertTrue(same_bits(expected, got),
                            f"seed {SEED}, sample {i} ({mix}, n={n}, p={p}, order {order}): "
                            + first_difference(expected, got))


if __name__ == "__main__":
    unittest.main(verbosity=2)
