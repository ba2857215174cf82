"""The Python host: the built module loaded with ctypes, without the package
(examples/python/without_package.py): the table of cases, counts of zero, and samples of every
generator of the C++ tests with the ranks of their reference loop (both files written by
tests/hosts/write_cases.cpp, read with the package tests' reader).

Usage: QUENORIL_LIBRARY=<module> QUENORIL_CASES=<cases file> QUENORIL_SAMPLES=<samples file>
python3 test_quenoril.py with examples/python and python/tests on PYTHONPATH.
"""

import ctypes
import os
import unittest

import numpy as np

from support import read_cases, same_bits
from without_package import load_wtdr, wtdr

ROUTINE = load_wtdr()


def first_difference(expected, actual):
    for index in np.ndindex(expected.shape):
        if not same_bits(expected[index], actual[index]):
            bits = lambda v: f"{v!r} (0x{np.float64(v).view(np.uint64):016x})"
            return f"at {index}: expected {bits(expected[index])}, got {bits(actual[index])}"
    return "no difference"


class Module(unittest.TestCase):
    def check_bits(self, cases):
        for name, x, w, expected in cases:
            with self.subTest(case=name):
                got = wtdr(ROUTINE, x, w)
                self.assertEqual(got.shape, expected.shape)
                self.assertTrue(same_bits(expected, got), first_difference(expected, got))

    def test_table_of_cases_bit_for_bit(self):
        self.check_bits(read_cases(os.environ["QUENORIL_CASES"]))

    def test_generated_samples_give_the_reference_loops_ranks(self):
        self.check_bits(read_cases(os.environ["QUENORIL_SAMPLES"]))

    def test_counts_of_zero_leave_the_result_untouched(self):
        r = np.full((2, 2), 7.0, order="F")
        for n, p in ((0, 2), (2, 0)):
            ROUTINE(np.ones((2, 2), order="F"), np.ones(2), ctypes.byref(ctypes.c_int32(n)),
                    ctypes.byref(ctypes.c_int32(p)), r)
        self.assertTrue(same_bits(np.full((2, 2), 7.0), r))


if __name__ == "__main__":
    unittest.main(verbosity=2)
