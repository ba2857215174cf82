"""The row-range routine of the QuenorilRows module, as the tasks of quenoril.distributed call it."""

import ctypes
import os
import sys
from pathlib import Path

import numpy as np

_INT32_MAX = 2**31 - 1

_points = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags="F_CONTIGUOUS")
_weights = np.ctypeslib.ndpointer(dtype=np.float64, ndim=1, flags="C_CONTIGUOUS")
_count = ctypes.POINTER(ctypes.c_int32)
_result = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags=("F_CONTIGUOUS", "WRITEABLE"))

_wtdr_rows = None


if sys.platform == "win32":
    MODULE_FILE_NAME = "QuenorilRows.dll"
elif sys.platform == "darwin":
    MODULE_FILE_NAME = "libQuenorilRows.dylib"
else:
    MODULE_FILE_NAME = "libQuenorilRows.so"


def _module_path():
    # QUENORIL_ROWS_LIBRARY, else the release build of this source tree, else the loader's
    # search path.
    path = os.environ.get("QUENORIL_ROWS_LIBRARY")
    if path:
        return path
    built = Path(__file__).resolve().parents[2] / "build" / "release" / "bin" / MODULE_FILE_NAME
    return str(built) if built.is_file() else MODULE_FILE_NAME


def _routine():
    # Loaded once per process (each worker loads its own copy on its first task).
    global _wtdr_rows
    if _wtdr_rows is None:
        routine = ctypes.CDLL(_module_path()).wtdr_rows_
        routine.argtypes = [_points, _weights, _count, _count, _count, _count, _result]
        routine.restype = None
        _wtdr_rows = routine
    return _wtdr_rows


def _check_numeric(name, array):
    if array.dtype.kind not in "iuf":
        raise ValueError(f"{name} must hold real numbers, not dtype {array.dtype}")


def prepare(x, w):
    x = np.asarray(x)
    if x.ndim != 2:
        raise ValueError(f"x must be a 2-dimensional (n, p) array, not {x.ndim}-dimensional")
    _check_numeric("x", x)
    n, p = x.shape
    if n > _INT32_MAX or p > _INT32_MAX:
        raise ValueError(f"x has shape ({n}, {p}): n and p must each be at most 2**31 - 1")
    if w is None:
        w = np.ones(n)
    else:
        w = np.asarray(w)
        if w.ndim != 1:
            raise ValueError(f"w must be a 1-dimensional array, not {w.ndim}-dimensional")
        _check_numeric("w", w)
        if w.shape[0] != n:
            raise ValueError(f"w has {w.shape[0]} weights for {n} points")
    return np.asfortranarray(x, dtype=np.float64), np.ascontiguousarray(w, dtype=np.float64)


def rank_rows(x, w, begin, end):
    """Ranks of rows begin .. end - 1 of the sample (x, w), as an (end - begin, p) array."""
    n, p = x.shape
    r = np.empty((end - begin, p), dtype=np.float64, order="F")
    counts = [ctypes.c_int32(v) for v in (n, p, begin, end)]
    _routine()(x, w, *(ctypes.byref(c) for c in counts), r)
    return r
