"""Weighted spatial ranks and depths of one sample on a Dask ``distributed`` cluster.

    import quenoril.distributed
    r = quenoril.distributed.spatial_ranks(x, w, client=client)
    r_at_y = quenoril.distributed.spatial_ranks(x, w, at=y, client=client)

Every point's rank depends on the whole sample and on nothing else, so the rows can be ranked
anywhere and put together: the call sends the sample to every worker once, cuts the rows into
spans, ranks each span in a task with the library's row-range routine (``wtdr_rows_`` of the
``QuenorilRows`` module shipped beside ``Quenoril``), gathers every span and returns the same
(n, p) array as :func:`quenoril.spatial_ranks`, bit for bit. With ``at``, the query points'
rows are cut into spans instead, each span sent once, to one worker, and ranked there against
the sample with ``wtdr_at_``. The work of a call is n * n * p pairs of coordinates (m * n * p
at m query points); the data sent is the sample once per worker, the query points once and
the ranks once.

Failures: a task that raises is run again up to ``retries`` times, and a worker that dies has
its tasks rerun elsewhere (the scheduler's rule, up to ``distributed.scheduler.allowed-failures``
deaths per task). If the workers that held the sample all die (the scheduler may keep a single
copy of it), or the one that held a span of the query points, the call sends the sample (and
the query points) again and reruns its tasks, up to as many times. If a span cannot be had,
the call raises and returns nothing: there is no partly filled result.
A user's ``client.cancel`` of the call's tasks (keys ``quenoril-rows-...``) raises
``CancelledError``, as a cancelled future's result does; it is told from a lost sample by the
sample itself, which the scheduler forgets only when its holders die (cancelling the sample's
own futures is therefore taken for a loss). Closing the client while the call runs raises
``RuntimeError`` saying so. However the call ends (ranks, an error, an interrupt, a cancel,
a closed client), its tasks and its scattered sample are released on the cluster.
"""

from __future__ import annotations

import math
import uuid
from concurrent.futures import CancelledError
from typing import TYPE_CHECKING, Optional, Union, overload

import numpy as np
import numpy.typing as npt

try:
    import dask
    import distributed
except ImportError as error:  # pragma: no cover - the message is the point
    raise ImportError(
        "quenoril.distributed needs Dask's distributed scheduler, which is not installed: "
        "on Debian apt-get install python3-dask python3-distributed, "
        "elsewhere pip install 'quenoril[distributed]' (or 'dask[distributed]')"
    ) from error

from . import _checks, _rows, _scaling
from ._missing import kept_rows, with_omitted_rows
from ._ranks import Float64Array, Points, Weights, depth_of

if TYPE_CHECKING:
    import pandas

__all__ = ["spatial_depth", "spatial_ranks"]

# A task should carry enough work that the millisecond or two a worker waits between tasks
# (the scheduler hands them out as threads free up) is small beside it: at about a nanosecond
# per pair and coordinate, some tens of milliseconds.
_MIN_PAIR_COORDINATES_PER_TASK = 20_000_000


@overload
def spatial_ranks(x: "pandas.DataFrame", w: Weights = None, *, at: Optional[Points] = None,
                  client: Optional[distributed.Client] = None,
                  rows_per_task: Optional[int] = None, retries: int = 2,
                  progress: bool = False, nan_policy: str = "propagate",
                  rescale: bool = True) -> "pandas.DataFrame":
    ...


@overload
def spatial_ranks(x: npt.ArrayLike, w: Weights = None, *, at: Optional[Points] = None,
                  client: Optional[distributed.Client] = None,
                  rows_per_task: Optional[int] = None, retries: int = 2,
                  progress: bool = False, nan_policy: str = "propagate",
                  rescale: bool = True) -> Union[Float64Array, "pandas.DataFrame"]:
    ...


def spatial_ranks(x: Points, w: Weights = None, *, at: Optional[Points] = None,
                  client: Optional[distributed.Client] = None,
                  rows_per_task: Optional[int] = None, retries: int = 2,
                  progress: bool = False, nan_policy: str = "propagate",
                  rescale: bool = True) -> Union[Float64Array, "pandas.DataFrame"]:
    """Weighted spatial ranks of the points of a sample, or the sample's ranks at other
    points, computed on a Dask cluster.

    The sample is sent to every worker once, the rows (x's, or at's) are cut into spans, and
    each span is ranked in a task with the library's row routines; the result is the same as
    :func:`quenoril.spatial_ranks`'s, bit for bit.

    Parameters
    ----------
    x : array_like or pandas.DataFrame, shape (n, p)
        The sample, one point per row, as for :func:`quenoril.spatial_ranks`.
    w : array_like or pandas.Series, shape (n,), optional
        The weights, 1 for every point by default; a Series is paired with a DataFrame's
        points by index label, as for :func:`quenoril.spatial_ranks`.
    at : array_like or pandas.DataFrame, shape (m, p), optional
        Points at which to evaluate the sample's rank function (a DataFrame's columns matched
        with x's by name); None (the default) ranks the sample's own points.
    client : distributed.Client, optional
        The cluster's client. Without one, the current client is used
        (``distributed.get_client()``: the default client, or the worker's); without that, a
        ``LocalCluster`` is started for the call, one single-threaded worker process per core,
        and closed afterwards. From inside a Dask task, pass the client of
        ``distributed.worker_client()``, so that the task gives up its thread while it waits.
    rows_per_task : int, optional
        Rows (of x, or of at) ranked per task; by default each span takes a share of the rows
        still left (1 / (2 * threads)), down to spans of 2 * 10**7 pairs times coordinates, so
        that the threads finish close together.
    retries : int, default 2
        How many times a task that raised is run again.
    progress : bool, default False
        Show ``distributed.progress`` (a bar in a terminal, a widget in a notebook) while the
        tasks run. The dashboard shows the tasks as ``quenoril-rows``.
    nan_policy : {'propagate', 'omit', 'raise'}, default 'propagate'
        What a sample point with a NaN coordinate or weight does, as for
        :func:`quenoril.spatial_ranks`; the omitted points are never sent.
    rescale : bool, default True
        One power of two for squares that would overflow or underflow, as for
        :func:`quenoril.spatial_ranks`, chosen on the client before the sample is sent.

    Returns
    -------
    numpy.ndarray or pandas.DataFrame
        The float64 ranks, shape (n, p) (or (m, p) at the points at), shaped as
        :func:`quenoril.spatial_ranks` shapes them.

    Raises
    ------
    ValueError
        For input that cannot be ranked, as :func:`quenoril.spatial_ranks` raises it, or a
        bad rows_per_task or retries.
    TypeError
        If client is neither None nor a ``distributed.Client``.
    concurrent.futures.CancelledError
        If the call's tasks were cancelled (``client.cancel``), or the workers that held the
        sample all died more often than the scheduler allows.
    RuntimeError
        If the client was closed while the call ran.

    See Also
    --------
    quenoril.spatial_ranks : the same ranks in this process.
    spatial_depth : 1 - |r| of these ranks.

    Examples
    --------
    >>> import distributed, quenoril.distributed
    >>> with distributed.Client(processes=False, n_workers=1) as client:  # doctest: +SKIP
    ...     quenoril.distributed.spatial_ranks([[0.0, 0.0], [3.0, 4.0]], [1.0, 3.0],
    ...                                        client=client).tolist()
    [[-0.44999999999999996, -0.6000000000000001], [0.15, 0.2]]
    """
    if client is not None and not isinstance(client, distributed.Client):
        raise TypeError("client must be a distributed.Client, or None for the current client "
                        f"(or a cluster of the call's own), not {type(client).__name__}")
    frame, x, w = _checks.sample(x, w)
    at_frame, y = (None, None) if at is None else _checks.query_points(at, frame, x.shape[1])
    if rows_per_task is not None:
        rows_per_task = _checks.count("rows_per_task", rows_per_task, least=1)
    retries = _checks.count("retries", retries, least=0)
    if not isinstance(rescale, (bool, np.bool_)):
        raise ValueError(f"rescale must be True or False, not {rescale!r}")
    kept = kept_rows(x, w, nan_policy)
    if kept is not None:
        x, w = np.asfortranarray(x[kept]), w[kept]
    if rescale and x.shape[1] > 0:
        k = _scaling.scale_exponent(x, y)
        if k != 0:
            x = _scaling.scaled(x, k)
            y = None if y is None else _scaling.scaled(y, k)
    rows = x.shape[0] if y is None else y.shape[0]
    r = np.empty((rows, x.shape[1]), dtype=np.float64, order="F")

    def shaped(r):
        if at is None:
            return _checks.shaped_like(frame, with_omitted_rows(r, kept))
        return _checks.shaped_at(frame, at_frame, r)

    if rows == 0 or x.shape[1] == 0:
        return shaped(r)
    if client is None:
        try:
            client = distributed.get_client()
        except ValueError:  # no client here: a cluster of this call's own
            with distributed.LocalCluster(threads_per_worker=1) as cluster, \
                    distributed.Client(cluster, set_as_default=False) as own:
                _rank_on(own, x, w, y, r, rows_per_task, retries, progress)
            return shaped(r)
    _rank_on(client, x, w, y, r, rows_per_task, retries, progress)
    return shaped(r)


def spatial_depth(x: Points, w: Weights = None, *, at: Optional[Points] = None,
                  client: Optional[distributed.Client] = None,
                  rows_per_task: Optional[int] = None, retries: int = 2,
                  progress: bool = False, nan_policy: str = "propagate",
                  rescale: bool = True) -> Union[Float64Array, "pandas.Series"]:
    """Weighted spatial depth of the points of a sample, or the sample's depth at other
    points, computed on a Dask cluster.

    1 - |r| of the ranks of :func:`spatial_ranks` with the same arguments, formed as
    :func:`quenoril.spatial_depth` forms it, so with the same bits.

    Parameters
    ----------
    x, w, at, client, rows_per_task, retries, progress, nan_policy, rescale
        As for :func:`spatial_ranks`.

    Returns
    -------
    numpy.ndarray or pandas.Series
        The float64 depths, shape (n,) (or (m,) at the points at); a Series named "depth"
        with the index of the points if x or at is a DataFrame.

    Raises
    ------
    ValueError, TypeError, concurrent.futures.CancelledError, RuntimeError
        As :func:`spatial_ranks` raises them.

    See Also
    --------
    quenoril.spatial_depth : the same depths in this process.

    Examples
    --------
    >>> import distributed, quenoril.distributed
    >>> with distributed.Client(processes=False, n_workers=1) as client:  # doctest: +SKIP
    ...     quenoril.distributed.spatial_depth([[0.0], [1.0], [2.0]], client=client).tolist()
    [0.33333333333333337, 1.0, 0.33333333333333337]
    """
    ranks = spatial_ranks(x, w, at=at, client=client, rows_per_task=rows_per_task,
                          retries=retries, progress=progress, nan_policy=nan_policy,
                          rescale=rescale)
    if not _checks.is_data_frame(ranks):
        return depth_of(ranks)
    return _checks.pandas_module().Series(depth_of(ranks.to_numpy()), index=ranks.index,
                                          name="depth")


def _spans(n, row_work, rows_per_task, threads):
    """The n rows cut into spans, in the order the tasks are submitted (and so, roughly, run);
    row_work: pairs times coordinates per row."""
    if rows_per_task is not None:
        return [(begin, min(n, begin + rows_per_task)) for begin in range(0, n, rows_per_task)]
    # Each span takes 1 / (2 * threads) of the rows still left: long spans first, then shorter
    # and shorter ones, so that the threads finish close together even when some cores run
    # slower than others (other work on them), with few tasks in all.
    least = math.ceil(_MIN_PAIR_COORDINATES_PER_TASK / row_work)
    spans, begin = [], 0
    while begin < n:
        end = min(n, begin + max(least, math.ceil((n - begin) / (2 * max(threads, 1)))))
        spans.append((begin, end))
        begin = end
    return spans


class _SampleLost(Exception):
    """The scheduler forgot data the call scattered: every worker that held a copy of the
    sample, or of a span of the query points, died."""


def _rank_on(client, x, w, y, r, rows_per_task, retries, progress):
    """r filled with the ranks of x's rows (y None) or at y's rows, span by span."""
    n, p = x.shape
    rows = n if y is None else y.shape[0]
    spans = _spans(rows, n * p, rows_per_task, sum(client.nthreads().values()))
    # Scattered data has no recipe to compute it again: when every worker that held a copy of
    # the sample (or the one that held a span of the query points) dies, the scheduler forgets
    # it and the tasks that need it. That is a worker's death, and it is met as the scheduler
    # meets one: the data is sent again, up to allowed-failures times.
    losses = dask.config.get("distributed.scheduler.allowed-failures")
    for attempt in range(losses + 1):
        try:
            parts = _rank_spans(client, x, w, y, spans, retries, progress)
            break
        except _SampleLost:
            if attempt == losses:
                raise CancelledError(
                    f"quenoril.distributed.spatial_ranks: the workers that held the sample (or "
                    f"a span of the query points) all died, {losses + 1} times "
                    f"(distributed.scheduler.allowed-failures is {losses}); no ranks were "
                    "returned") from None
    for (begin, end), part in zip(spans, parts):
        if part.shape != (end - begin, p) or part.dtype != np.float64:
            raise RuntimeError(f"the task for rows {begin}..{end - 1} returned an array of "
                               f"shape {part.shape} and dtype {part.dtype}")
        r[begin:end, :] = part


def _closed(client):
    return client.status in ("closing", "closed")


def _rank_spans(client, x, w, y, spans, retries, progress):
    """The ranks of every span, in order, from one scatter of the sample (and of the spans of
    y) and one task a span. However it ends, the call's tasks and its copy of the sample are
    released on the cluster."""
    futures, scattered = [], 0
    try:
        # Once per worker, not once per task; a worker that joins later is sent it when a task
        # there needs it. Keys of this call's own (hash=False), so that no other call's data is
        # shared with it or released with it.
        futures = client.scatter([x, w], broadcast=True, hash=False)
        x_sample, w_sample = futures
        scattered = len(futures)
        if y is None:
            function, arguments = _rows.rank_rows, [[begin for begin, _ in spans],
                                                    [end for _, end in spans]]
        else:
            # Each span of query points to one worker, once, where its task then runs (the
            # scheduler places a task beside its largest input), as a Fortran-order copy.
            arguments = [client.scatter([np.asfortranarray(y[begin:end], dtype=np.float64)
                                         for begin, end in spans], hash=False)]
            futures += arguments[0]
            scattered = len(futures)
            function = _rows.rank_at
        call = uuid.uuid4().hex
        # One message for all the tasks (client.map), not one per task.
        futures += client.map(function, [x_sample] * len(spans), [w_sample] * len(spans),
                              *arguments,
                              key=[f"quenoril-rows-{call}-{begin}" for begin, _ in spans],
                              retries=retries, pure=False)
        tasks = futures[scattered:]
        if progress:
            distributed.progress(tasks, scheduler=client.scheduler.address)
        # Each task as it ends: the first one that failed (its error survived its retries) or
        # was cancelled raises, and then nothing is returned. Waiting in client.gather instead
        # would leave its watchers of the other tasks to fail unseen once they are cancelled
        # (asyncio's "Task exception was never retrieved").
        for task in distributed.as_completed(tasks, loop=client.loop):
            if task.status != "finished":
                task.result()
        ranks = client.gather(tasks)
        # Done: releasing the futures is enough, and unlike cancel it does not wait for the
        # scheduler's answer (client.cancel takes a second of its own here).
        for future in futures:
            future.release()
        futures = []
        return ranks
    except BaseException as error:
        if _closed(client):
            raise RuntimeError("quenoril.distributed.spatial_ranks: the Dask client was closed "
                               "while the call ran; no ranks were returned") from None
        if not isinstance(error, CancelledError):
            raise
        if any(data.status == "cancelled" for data in futures[:scattered]):
            raise _SampleLost() from error
        raise CancelledError("quenoril.distributed.spatial_ranks: the call's tasks were "
                             "cancelled (client.cancel); no ranks were returned") from None
    finally:
        if futures and not _closed(client):
            client.cancel(futures)
