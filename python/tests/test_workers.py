"""workers=: spans of rows ranked on threads give the bits of one call; an error in a span is
raised once; Ctrl-C ends the call without a result and drops the spans not begun."""

import os
import signal
import threading
import time

import numpy as np
import pytest
from support import TWO_POINTS, same_bits, sample

import quenoril
from quenoril import _rows

# Enough pairs for several spans: 3000 * 3000 * 3 pairs and coordinates, 2001 * 3000 * 3 at
# the query points.
X, W = sample(21, 3000, 3)
Y, _ = sample(22, 2001, 3)


class Spans:
    """The spans the threads began, (first row, end), in the order they began; fault(begin)
    may give an exception for a span to raise instead of ranking its rows."""

    def __init__(self):
        self.begun, self.lock = [], threading.Lock()
        self.fault = lambda begin: None

    def counted(self, rank, rows_of):
        def span(*args):
            begin, end = rows_of(args)
            with self.lock:
                self.begun.append((begin, end))
            error = self.fault(begin)
            if error is not None:
                raise error
            return rank(*args)
        return span


@pytest.fixture
def spans_ranked(monkeypatch):
    """Spans, watching every span of the row-range routines, which still rank them."""
    spans = Spans()
    monkeypatch.setattr(_rows, "rank_rows", spans.counted(_rows.rank_rows, lambda a: a[2:4]))
    monkeypatch.setattr(_rows, "rank_at_rows",
                        spans.counted(_rows.rank_at_rows, lambda a: a[3:5]))
    return spans


def ranks_of(query, function=quenoril.spatial_ranks, **options):
    return function(X, W, at=Y if query else None, **options)


@pytest.mark.parametrize("query", [False, True], ids=["in sample", "at other points"])
@pytest.mark.parametrize("workers", [1, 2, 3, -1])
def test_threads_give_the_bits_of_one_call(spans_ranked, query, workers):
    one_call = ranks_of(query)
    depth = ranks_of(query, quenoril.spatial_depth)
    assert spans_ranked.begun == []  # one wtdr_ or wtdr_at_ call
    assert same_bits(one_call, ranks_of(query, workers=workers))
    if workers != 1 and len(os.sched_getaffinity(0)) > 1:
        assert len(spans_ranked.begun) > 2, "the rows were not cut into spans"
    assert same_bits(depth, ranks_of(query, quenoril.spatial_depth, workers=workers))


def test_threads_with_data_frames():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame(X, columns=["a", "b", "c"])
    at = pd.DataFrame(Y[:, ::-1], columns=["c", "b", "a"], index=np.arange(len(Y)) * 2)
    got = quenoril.spatial_ranks(frame, W, at=at, workers=3)
    assert got.index.equals(at.index) and list(got.columns) == ["a", "b", "c"]
    assert same_bits(ranks_of(True), got.to_numpy())
    depth = quenoril.spatial_depth(frame, W, at=at, workers=3)
    assert depth.index.equals(at.index)
    assert same_bits(ranks_of(True, quenoril.spatial_depth), depth.to_numpy())


@pytest.mark.parametrize("workers", [0, -2, 1.5, True, "2", None])
def test_bad_worker_counts_are_refused(workers):
    with pytest.raises(ValueError, match=r"workers must be a positive integer, or -1 for every "
                                         r"core the process may use, not "):
        quenoril.spatial_ranks(TWO_POINTS, workers=workers)


def test_numpy_integers_count_workers():
    assert same_bits(quenoril.spatial_ranks(X, W),
                     quenoril.spatial_ranks(X, W, workers=np.int64(2)))


@pytest.mark.parametrize("query", [False, True], ids=["in sample", "at other points"])
@pytest.mark.parametrize("failing", ["the first span", "every span"])
def test_an_error_in_a_span_is_raised_once(spans_ranked, capfd, query, failing):
    def fault(begin):
        if failing == "every span" or begin == 0:
            return RuntimeError(f"injected fault at row {begin}")
        return None

    spans_ranked.fault = fault
    with pytest.raises(RuntimeError, match=r"^injected fault at row \d+$") as raised:
        ranks_of(query, workers=3)
    assert raised.value.__context__ is None and raised.value.__cause__ is None
    if failing == "the first span":
        assert str(raised.value) == "injected fault at row 0"
    assert capfd.readouterr().err == ""  # no thread printed an error of its own


@pytest.mark.parametrize("way_out, error", [("Ctrl-C", KeyboardInterrupt),
                                             ("an error", RuntimeError)])
def test_the_call_ends_without_a_result_and_drops_the_spans_not_begun(spans_ranked, way_out,
                                                                      error):
    """Ctrl-C, or an error in a span, while the spans run: the call raises (so nothing is
    returned) and the spans not yet begun are never ranked."""
    x, w = sample(23, 40_000, 3, special=False)  # about half a second of spans on 2 threads

    def stop_at_the_third_span(begin):
        # Once the first span is done, so that every span has long been handed out and the
        # caller waits for them.
        if len(spans_ranked.begun) != 3:
            return None
        if way_out == "an error":
            return RuntimeError("injected fault")
        os.kill(os.getpid(), signal.SIGINT)  # as Ctrl-C: KeyboardInterrupt in the main thread
        return None

    spans_ranked.fault = stop_at_the_third_span
    outcome = []
    with pytest.raises(error):
        outcome.append(quenoril.spatial_ranks(x, w, workers=2))
    assert outcome == []
    # The spans that had begun finish on their threads; then nothing more begins.
    time.sleep(1.0)
    begun = list(spans_ranked.begun)
    time.sleep(0.5)
    assert spans_ranked.begun == begun
    assert len(begun) >= 3 and sum(end - begin for begin, end in begun) < 40_000, begun


# A call of about ten seconds on one core (150,000 points, p = 3), interrupted in a child
# interpreter as Ctrl-C interrupts it: SIGINT with Python's own handler, whatever the test
# runner's is. The child says when the call begins, whether it ended with KeyboardInterrupt
# and no result, and that the interpreter ranks again afterwards.
INTERRUPTED_CALL = r"""
import signal, sys
import numpy as np
import quenoril

signal.signal(signal.SIGINT, signal.default_int_handler)
workers, route = int(sys.argv[1]), sys.argv[2]
x = np.random.default_rng(5).standard_normal((150_000, 3))
result = None
print("calling", flush=True)
try:
    result = quenoril.spatial_ranks(x, at=x.copy() if route == "at" else None, workers=workers)
    print("returned", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
print(result is None, quenoril.spatial_ranks([[0.0, 0.0], [3.0, 4.0]]).tolist(), flush=True)
"""


@pytest.mark.parametrize("route", ["in", "at"], ids=["in sample", "at other points"])
@pytest.mark.parametrize("workers", [1, 2])
def test_ctrl_c_ends_a_long_call_at_once(tmp_path, workers, route):
    """The call ends with KeyboardInterrupt long before it would have finished (a span is
    tens of milliseconds; 2 s allows for a loaded machine), no result is assigned, and the
    interpreter goes on."""
    import queue
    import subprocess
    import sys

    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED_CALL, str(workers), route],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             cwd=tmp_path)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line.strip()) for line in child.stdout],
                     daemon=True).start()
    try:
        assert lines.get(timeout=60) == "calling"
        time.sleep(0.5)  # well inside the call
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        try:
            ended = lines.get(timeout=2.0)
        except queue.Empty:
            pytest.fail("the call went on for 2 s after SIGINT")
        waited = time.monotonic() - sent
        assert ended == "interrupted", (ended, waited)
        assert lines.get(timeout=10) == "True [[-0.3, -0.4], [0.3, 0.4]]"
        assert child.wait(timeout=10) == 0, child.stderr.read()
    finally:
        child.kill()
        child.wait()
