"""Without the package: the Quenoril module as it is, through ctypes.

Users call the package (`pip install .`, then `quenoril.spatial_ranks`). This is the least a
host needs to call the module itself: load it, declare wtdr_'s arguments, pass float64
arrays. The module is the file at the given path, else at QUENORIL_LIBRARY, else in
build/release/bin of the source tree that holds this file.
"""

import ctypes
import os
import sys
from pathlib import Path

import numpy as np

MODULE_FILE_NAME = {"win32": "Quenoril.dll", "darwin": "libQuenoril.dylib"}.get(
    sys.platform, "libQuenoril.so")


def load_wtdr(path=None):
    """wtdr_ of the module, with its argument types declared."""
    path = path or os.environ.get("QUENORIL_LIBRARY") or (
        Path(__file__).resolve().parents[2] / "build" / "release" / "bin" / MODULE_FILE_NAME)
    routine = ctypes.CDLL(str(path)).wtdr_
    count = ctypes.POINTER(ctypes.c_int32)
    points = np.ctypeslib.ndpointer(np.float64, ndim=2, flags="F_CONTIGUOUS")
    weights = np.ctypeslib.ndpointer(np.float64, ndim=1, flags="C_CONTIGUOUS")
    result = np.ctypeslib.ndpointer(np.float64, ndim=2, flags=("F_CONTIGUOUS", "WRITEABLE"))
    routine.argtypes = [points, weights, count, count, result]
    routine.restype = None
    return routine


def wtdr(routine, x, w):
    """The (n, p) ranks of the points x (one per row) with weights w, from routine."""
    x = np.asfortranarray(x, dtype=np.float64)
    w = np.ascontiguousarray(w, dtype=np.float64)
    n, p = x.shape
    r = np.empty((n, p), dtype=np.float64, order="F")
    routine(x, w, ctypes.byref(ctypes.c_int32(n)), ctypes.byref(ctypes.c_int32(p)), r)
    return r
