"""Weighted spatial ranks from Python: the Quenoril module through ctypes.

    import numpy as np
    import quenoril

    r = quenoril.spatial_ranks(np.array([[0.0, 0.0], [3.0, 4.0]]), w=[1.0, 3.0])

The module is found, in this order, at the path given to load(), at the path in the
QUENORIL_LIBRARY environment variable, in build/release/bin of the source tree that holds this
file, and under its plain file name on the dynamic loader's search path (an installed copy).
"""

import ctypes
import os
import sys
from pathlib import Path

import numpy as np

__all__ = ["load", "spatial_ranks"]

_INT32_MAX = 2**31 - 1

if sys.platform == "win32":
    MODULE_FILE_NAME = "Quenoril.dll"
elif sys.platform == "darwin":
    MODULE_FILE_NAME = "libQuenoril.dylib"
else:
    MODULE_FILE_NAME = "libQuenoril.so"

_points = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags="F_CONTIGUOUS")
_weights = np.ctypeslib.ndpointer(dtype=np.float64, ndim=1, flags="C_CONTIGUOUS")
_count = ctypes.POINTER(ctypes.c_int32)
_result = np.ctypeslib.ndpointer(dtype=np.float64, ndim=2, flags=("F_CONTIGUOUS", "WRITEABLE"))

_wtdr = None


def _default_path():
    path = os.environ.get("QUENORIL_LIBRARY")
    if path:
        return path
    built = Path(__file__).resolve().parents[2] / "build" / "release" / "bin" / MODULE_FILE_NAME
    return str(built) if built.is_file() else MODULE_FILE_NAME


def load(path=None):
    """Load the module (once) and return its wtdr_ routine with its argument types declared."""
    global _wtdr
    if _wtdr is None or path is not None:
        module = ctypes.CDLL(path if path is not None else _default_path())
        wtdr = module.wtdr_
        wtdr.argtypes = [_points, _weights, _count, _count, _result]
        wtdr.restype = None
        _wtdr = wtdr
    return _wtdr


def _check_numeric(name, array):
    # Integers and floating-point values convert to float64; booleans, complex numbers,
    # strings and objects do not.
    if array.dtype.kind not in "iuf":
        raise ValueError(f"{name} must hold real numbers, not dtype {array.dtype}")


def spatial_ranks(x, w=None):
    """The weighted spatial rank of every point of x, as an (n, p) float64 array.

    x: (n, p) array, one point per row, in any memory order. It is converted to float64 in
       Fortran (column-major) order, without a copy when it already is one.
    w: n weights (default: all 1).
    NaN and infinite values are accepted and travel through the arithmetic.
    """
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
        w = np.ascontiguousarray(w, dtype=np.float64)
    x = np.asfortranarray(x, dtype=np.float64)
    r = np.empty((n, p), dtype=np.float64, order="F")
    n32, p32 = ctypes.c_int32(n), ctypes.c_int32(p)
    load()(x, w, ctypes.byref(n32), ctypes.byref(p32), r)
    return r
