"""The ranks of a span of rows: wtdr_rows_ of the QuenorilRows module, as the tasks of
quenoril.distributed call it on the workers."""

import ctypes

import numpy as np

from ._loader import load_routine

_points = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags="F_CONTIGUOUS")
_weights = np.ctypeslib.ndpointer(dtype=np.float64, ndim=1, flags="C_CONTIGUOUS")
_count = ctypes.POINTER(ctypes.c_int32)
_result = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags=("F_CONTIGUOUS", "WRITEABLE"))

_wtdr_rows = None


def _routine():
    """wtdr_rows_, loaded at a process's first task, its argument types declared."""
    global _wtdr_rows
    if _wtdr_rows is None:
        _wtdr_rows = load_routine("QuenorilRows", "wtdr_rows_",
                                  [_points, _weights, _count, _count, _count, _count, _result])
    return _wtdr_rows


def rank_rows(points, weights, begin, end):
    """The ranks of rows begin .. end - 1 of the whole sample, as an (end - begin, p) array:
    bit for bit those rows of spatial_ranks(points, weights). points and weights are as
    _ranks._sample gives them; 0 <= begin < end <= n."""
    n, p = points.shape
    ranks = np.empty((end - begin, p), dtype=np.float64, order="F")
    counts = [ctypes.c_int32(v) for v in (n, p, begin, end)]
    _routine()(points, weights, *(ctypes.byref(c) for c in counts), ranks)
    return ranks
