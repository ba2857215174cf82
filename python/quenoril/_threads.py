"""Spans of rows ranked on threads of this process, put together into one result.

ctypes releases the GIL for the length of each call into the library, so spans of rows
ranked on several threads run on several cores at once; each span is its rows of one call,
bit for bit, so the result does not depend on how the rows were cut or which thread ranked
which span.
"""

import operator
import os
from concurrent.futures import FIRST_EXCEPTION, ThreadPoolExecutor, wait

# A few spans per thread, so that a thread whose core is slowed by other work on the machine
# hands its later spans to the others.
_SPANS_PER_THREAD = 4
# A span's rows are worth a thread of their own only beside the few tens of microseconds
# that handing out a span costs: at about a nanosecond per pair and coordinate, a millisecond.
_MIN_PAIR_COORDINATES_PER_SPAN = 1_000_000
# How often the waiting thread wakes, so that Ctrl-C is seen where a lock's wait is not
# interrupted by signals (Windows).
_WAKE_SECONDS = 0.05


def available_cores():
    """The cores this process may run on (its affinity mask where the system has one)."""
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def thread_count(workers):
    """workers as SciPy takes it: a positive count of threads, or -1 for every core this
    process may use."""
    try:
        count = operator.index(workers)
    except TypeError:
        count = None
    if count is None or isinstance(workers, bool) or not (count >= 1 or count == -1):
        raise ValueError("workers must be a positive integer, or -1 for every core the process "
                         f"may use, not {workers!r}")
    return available_cores() if count == -1 else count


def spans(rows, row_work, threads):
    """rows cut into spans of about equal length, a few per thread, none with less than a
    millisecond's work (row_work: pairs times coordinates per row); one span for one thread
    or if the work is too small to share."""
    if threads <= 1 or rows <= 1:
        return [(0, rows)]
    worth = max(1, (rows * row_work) // _MIN_PAIR_COORDINATES_PER_SPAN)
    count = max(1, min(rows, threads * _SPANS_PER_THREAD, worth))
    bounds = [rows * k // count for k in range(count + 1)]
    return list(zip(bounds[:-1], bounds[1:]))


def rank_spans(cut, rank_span, result, threads):
    """result[begin:end] = rank_span(begin, end) for every span of cut, on up to threads
    threads. The first error of any span is raised, once, and the spans not yet begun are
    dropped; so is every span not yet begun when the waiting thread is interrupted
    (KeyboardInterrupt): the call then raises and result is not to be used. Spans already
    running finish on their threads, since a call into the library cannot be stopped; their
    rows go into result, which nobody is given."""

    def store(begin, end):
        result[begin:end] = rank_span(begin, end)

    pool = ThreadPoolExecutor(max_workers=min(threads, len(cut)),
                              thread_name_prefix="quenoril-span")
    try:
        pending = {pool.submit(store, begin, end) for begin, end in cut}
        while pending:
            done, pending = wait(pending, timeout=_WAKE_SECONDS, return_when=FIRST_EXCEPTION)
            for span in done:
                span.result()  # raises the span's error
    except BaseException:
        pool.shutdown(wait=False, cancel_futures=True)
        raise
    pool.shutdown(wait=True)
