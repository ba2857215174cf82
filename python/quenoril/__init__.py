"""Exact weighted spatial ranks and depths.

    >>> import quenoril
    >>> quenoril.spatial_ranks([[0.0, 0.0], [3.0, 4.0]], w=[1.0, 3.0]).tolist()
    [[-0.44999999999999996, -0.6000000000000001], [0.15, 0.2]]

The ranks are computed by the Quenoril library's routine wtdr_, in a module that ships
inside this package: every result is the one given by a fixed sequence of correctly rounded
binary64 operations, the same bits on every machine: every result that is not NaN bit for
bit, and NaN exactly where that sequence gives NaN (which NaN, its sign and payload, is left
open, as IEEE 754 leaves it).

spatial_ranks(x, w, at=y) evaluates the sample's rank function at other points, and
spatial_depth gives 1 - |rank|, in the sample or at other points; workers=k ranks spans of
rows on k threads, with the same bits.

The statistics built on the ranks: spatial_signs, spatial_signed_ranks, spatial_median,
rank_covariance, sign_covariance, and the shapes rank_shape and sign_shape (and shape= of
spatial_ranks and spatial_depth).

quenoril.distributed (import it on its own; it needs Dask's distributed scheduler) computes
the same ranks on a Dask cluster, a span of rows per task.
"""

from ._loader import ModuleLoadError
from ._ranks import spatial_depth, spatial_ranks
from ._shape import rank_shape, sign_shape
from ._statistics import (ConvergenceWarning, rank_covariance, sign_covariance, spatial_median,
                          spatial_signed_ranks, spatial_signs)
from ._version import __version__

__all__ = ["ConvergenceWarning", "ModuleLoadError", "rank_covariance", "rank_shape",
           "sign_covariance", "sign_shape", "spatial_depth", "spatial_median", "spatial_ranks",
           "spatial_signed_ranks", "spatial_signs", "__version__"]
