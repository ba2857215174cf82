"""Spans of rows ranked on threads of this process, put together into one result.

ctypes releases the GIL for the length of each call into the library, so spans of rows
ranked on several threads run on several cores at once; each span is its rows of one call,
bit for bit, so the result does not depend on how the rows were cut or which thread ranked
which span.
"""

import operator
import os
from concurrent.futures import FIRST_EXCEPTION, ThreadPoolExecutor, wait

# A span's rows are worth handing out on their own only beside the tens of microseconds that
# handing out a span costs (the GIL held while its arrays are made and its result stored):
# at about half a nanosecond per pair and coordinate, a few milliseconds.
_MIN_PAIR_COORDINATES_PER_SPAN = 4_000_000
# No span longer than this, on any thread: a call into the library cannot be stopped, so this
# bounds how long Ctrl-C waits on the calling thread, and how long the spans already running
# go on after it on the others (tens of milliseconds at a fraction of a nanosecond per pair
# and coordinate). A call with no more work than this is one call.
_MAX_PAIR_COORDINATES_PER_SPAN = 2**29
# On the calling thread alone, spans of about this much work (and of at least this many
# rows): each call of the row routines first reads the whole sample, which costs about as
# much as ranking a few rows against it, so that longer spans keep that within the noise of
# the ranking (bench/interrupt_spans.py measures it).
_CALLING_THREAD_PAIR_COORDINATES = 2**27
_CALLING_THREAD_ROWS = 512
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
    """rows cut into spans in the order they are handed out (row_work: pairs times coordinates
    per row), none longer than _MAX_PAIR_COORDINATES_PER_SPAN unless a row alone is: one span
    if the work is no more than that; for one thread, spans of about
    _CALLING_THREAD_PAIR_COORDINATES (and at least _CALLING_THREAD_ROWS rows) of equal length;
    for more, if the work is worth sharing, each span takes 1 / (2 * threads) of the rows still
    left, down to a few milliseconds' work. Long spans first and shorter ones as the rows run
    out, so that the threads finish close together even when some cores run slower than
    others (other work on them), with a few spans per thread in all."""
    row_work = max(row_work, 1)
    longest = max(1, _MAX_PAIR_COORDINATES_PER_SPAN // row_work)
    least = max(1, -(-_MIN_PAIR_COORDINATES_PER_SPAN // row_work))
    if rows <= longest and (threads <= 1 or rows <= least):
        return [(0, rows)]
    if threads <= 1:
        size = min(longest, max(_CALLING_THREAD_ROWS,
                                -(-_CALLING_THREAD_PAIR_COORDINATES // row_work)))
        count = -(-rows // size)
        return [(rows * i // count, rows * (i + 1) // count) for i in range(count)]
    least = min(longest, least)
    cut, begin = [], 0
    while begin < rows:
        share = max(least, -(-(rows - begin) // (2 * threads)))
        end = min(rows, begin + min(longest, share))
        if rows - end < least:  # no last span shorter than the others need be
            end = rows
        cut.append((begin, end))
        begin = end
    return cut


def rank_spans(cut, rank_span, result, threads):
    """result[begin:end] = rank_span(begin, end) for every span of cut, on up to threads
    threads. The first error of any span is raised, once, and the spans not yet begun are
    dropped; so is every span not yet begun when the waiting thread is interrupted
    (KeyboardInterrupt): the call then raises and result is not to be used. Spans already
    running finish on their threads, since a call into the library cannot be stopped (spans
    cuts none longer than a few tens of milliseconds); their rows go into result, which
    nobody is given."""

    def store(begin, end):
        result[begin:end] = rank_span(begin, end)

    pool = ThreadPoolExecutor(max_workers=min(threads, len(cut)),
                              thread_name_prefix="quenoril-span")
    pending = set()
    try:
        for begin, end in cut:
            pending.add(pool.submit(store, begin, end))
        while pending:
            done, pending = wait(pending, timeout=_WAKE_SECONDS, return_when=FIRST_EXCEPTION)
            for span in done:
                span.result()  # raises the span's error
    except BaseException:
        for span in pending:
            span.cancel()  # those not begun; the running ones cannot be
        pool.shutdown(wait=False)
        raise
    # Every span is done: the threads only have to end, which they do without being waited for.
    pool.shutdown(wait=False)
