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

import math
import operator
import uuid
from concurrent.futures import CancelledError

import numpy as np

try:
    import dask
    import distributed
except ImportError as error:  # pragma: no cover - the message is the point
    raise ImportError(
        "quenoril.distributed needs Dask's distributed scheduler, which is not installed: "
        "on Debian apt-get install python3-dask python3-distributed, "
        "elsewhere pip install 'quenoril[distributed]' (or 'dask[distributed]')"
    ) from error

from . import _ranks, _rows

__all__ = ["spatial_depth", "spatial_ranks"]

# A task should carry enough work that the millisecond or two a worker waits between tasks
# (the scheduler hands them out as threads free up) is small beside it: at about a nanosecond
# per pair and coordinate, some tens of milliseconds.
_MIN_PAIR_COORDINATES_PER_TASK = 20_000_000


def spatial_ranks(x, w=None, *, at=None, client=None, rows_per_task=None, retries=2,
                  progress=False):
    """The weighted spatial rank of every point of x, or of the sample x at the points at,
    computed on a Dask cluster.

    x, w, at: as for :func:`quenoril.spatial_ranks` (x an (n, p) array-like or a pandas
       DataFrame, one point per row; w the n weights, all 1 by default; a pandas Series of
       weights for a DataFrame is paired with its points by index label, and refused with a
       ValueError if the labels differ; at None, or the (m, p) points to rank at, a DataFrame's
       columns matched with x's by name), with the same errors; the result is the same (n, p)
       or (m, p) float64 array (or DataFrame), bit for bit.
    client: a ``distributed.Client``. Without one, the current client is used
       (``distributed.get_client()``: the default client, or the worker's); without that, a
       ``LocalCluster`` is started for the call, one single-threaded worker process per core,
       and closed afterwards. From inside a Dask task, pass the client of
       ``distributed.worker_client()``, so that the task gives up its thread while it waits.
    rows_per_task: rows (of x, or of at) ranked per task; by default each span takes a share
       of the rows still left (1 / (2 * threads)), down to spans of 2 * 10**7 pairs times
       coordinates, so that the threads finish close together.
    retries: how many times a task that raised is run again.
    progress: show ``distributed.progress`` (a bar in a terminal, a widget in a notebook)
       while the tasks run. The dashboard shows the tasks as ``quenoril-rows``.
    """
    frame, x, w = _ranks._sample(x, w)
    at_frame, y = (None, None) if at is None else _ranks._query_points(at, frame, x.shape[1])
    rows = x.shape[0] if y is None else y.shape[0]
    r = np.empty((rows, x.shape[1]), dtype=np.float64, order="F")
    if rows_per_task is not None:
        rows_per_task = _count("rows_per_task", rows_per_task, least=1)
    retries = _count("retries", retries, least=0)

    def shaped(r):
        if y is None:
            return _ranks._shaped_like(frame, r)
        return _ranks._shaped_at(frame, at_frame, r)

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


def spatial_depth(x, w=None, *, at=None, **options):
    """The weighted spatial depth of every point of x, or of the sample x at the points at,
    computed on a Dask cluster: 1 - |r| of the ranks of :func:`spatial_ranks` with the same
    arguments (the options too), formed as :func:`quenoril.spatial_depth` forms it, so with
    the same bits. A float64 vector, or a pandas Series with the index of the points if x or
    at is a DataFrame."""
    ranks = spatial_ranks(x, w, at=at, **options)
    if not _ranks._is_data_frame(ranks):
        return _ranks.depth_of(ranks)
    pandas = _ranks.sys.modules["pandas"]
    return pandas.Series(_ranks.depth_of(ranks.to_numpy()), index=ranks.index, name="depth")


def _count(name, value, least):
    try:
        count = operator.index(value)
    except TypeError:
        count = None
    if count is None or isinstance(value, bool) or count < least:
        kind = "a positive" if least > 0 else "a non-negative"
        raise ValueError(f"{name} must be {kind} integer, not {value!r}")
    return count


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
