"""The Python host: the table of cases, bad input, memory orders, and samples of every
generator of the C++ tests with the ranks of their reference loop (both files written by
tests/hosts/write_cases.cpp).

Usage: QUENORIL_LIBRARY=<module> QUENORIL_CASES=<cases file> QUENORIL_SAMPLES=<samples file>
python3 test_quenoril.py with examples/python on PYTHONPATH.
"""

import os
import unittest

import numpy as np

import quenoril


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


class GeneratedSamples(unittest.TestCase):
    samples = read_cases(os.environ["QUENORIL_SAMPLES"])

    def test_reference_ranks_in_both_memory_orders(self):
        for name, x, w, expected in self.samples:
            for order in ("C", "F"):
                with self.subTest(sample=name, order=order):
                    got = quenoril.spatial_ranks(np.array(x, order=order), w)
                    self.assertTrue(same_bits(expected, got), first_difference(expected, got))


if __name__ == "__main__":
    unittest.main(verbosity=2)
