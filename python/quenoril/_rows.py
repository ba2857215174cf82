"""Spans of rows and other points: wtdr_rows_ and wtdr_at_ of the QuenorilRows module, as the
threads of quenoril.spatial_ranks(..., workers=k) and the tasks of quenoril.distributed call
them."""

import ctypes

import numpy as np

from ._loader import load_routine

_points = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags="F_CONTIGUOUS")
_weights = np.ctypeslib.ndpointer(dtype=np.float64, ndim=1, flags="C_CONTIGUOUS")
_count = ctypes.POINTER(ctypes.c_int32)
_result = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags=("F_CONTIGUOUS", "WRITEABLE"))

# The routines by name with their argument types, each loaded at a process's first use.
_ARGUMENTS = {
    "wtdr_rows_": [_points, _weights, _count, _count, _count, _count, _result],
    "wtdr_at_": [_points, _weights, _count, _count, _points, _count, _result],
}
_loaded = {}


def _routine(name):
    """One routine of the module, loaded with its argument types declared."""
    if name not in _loaded:
        _loaded[name] = load_routine("QuenorilRows", name, _ARGUMENTS[name])
    return _loaded[name]


def load():
    """Both routines, loaded now: a missing module is then found before any span starts."""
    for name in _ARGUMENTS:
        _routine(name)


def rank_rows(points, weights, begin, end):
    """The ranks of rows begin .. end - 1 of the whole sample, as an (end - begin, p) array:
    bit for bit those rows of spatial_ranks(points, weights). points and weights are as
    _checks.sample gives them; 0 <= begin < end <= n."""
    n, p = points.shape
    ranks = np.empty((end - begin, p), dtype=np.float64, order="F")
    counts = [ctypes.c_int32(v) for v in (n, p, begin, end)]
    _routine("wtdr_rows_")(points, weights, *(ctypes.byref(c) for c in counts), ranks)
    return ranks


def rank_at(points, weights, queries):
    """The sample's ranks at the rows of queries (an (m, p) array-like of real numbers, taken
    as a contiguous Fortran-order float64 copy unless it is one already), as an (m, p) array.
    points and weights are as _checks.sample gives them, with n >= 1; m >= 1."""
    n, p = points.shape
    queries = np.asfortranarray(queries, dtype=np.float64)
    m = queries.shape[0]
    ranks = np.empty((m, p), dtype=np.float64, order="F")
    counts = [ctypes.c_int32(v) for v in (n, p, m)]
    n32, p32, m32 = (ctypes.byref(c) for c in counts)
    _routine("wtdr_at_")(points, weights, n32, p32, queries, m32, ranks)
    return ranks


def rank_at_rows(points, weights, queries, begin, end):
    """The ranks at rows begin .. end - 1 of queries: rank_at of a copy of just those rows."""
    return rank_at(points, weights, queries[begin:end])
