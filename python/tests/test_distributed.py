"""quenoril.distributed on local Dask clusters: the bits of one wtdr_ call, faults, defaults."""

import gc
import os
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import CancelledError

import numpy as np
import pytest

distributed = pytest.importorskip("distributed")
import cloudpickle  # noqa: E402  (a dependency of distributed)

import quenoril  # noqa: E402
import quenoril.distributed  # noqa: E402
from quenoril import _loader  # noqa: E402
from support import sample, same_bits  # noqa: E402

# The helpers below run on the workers, which cannot import this file: send them by value.
cloudpickle.register_pickle_by_value(sys.modules[__name__])


def assert_same_bits(expected, actual):
    assert isinstance(actual, np.ndarray) and actual.dtype == np.float64
    assert same_bits(expected, actual)


def assert_bits_of_one_call(x, w=None, **options):
    """quenoril.distributed.spatial_ranks(x, w, **options) gives the bits of one wtdr_ call."""
    actual = quenoril.distributed.spatial_ranks(x, w, **options)
    assert_same_bits(quenoril.spatial_ranks(x, w), actual)


@pytest.fixture(scope="module")
def process_client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster, set_as_default=False) as client:
        yield client


@pytest.fixture
def thread_client():
    """Threads of one in-process worker. While it runs, distributed.get_client() finds that
    worker's client, so it lives for one test at a time."""
    with distributed.LocalCluster(n_workers=1, threads_per_worker=4, processes=False,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster, set_as_default=False) as client:
        yield client


@pytest.fixture
def fresh_client():
    """Three worker processes of their own, for tests that change or kill a worker."""
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster, set_as_default=False) as client:
        yield client


SHAPES = [
    # n, p, rows per task (None: the default cut)
    (1, 1, None), (2, 2, 1), (3, 3, 2), (17, 1, 1), (17, 9, 5), (1000, 2, None),
    (1000, 3, 7), (1000, 9, 333), (2500, 3, 64),
]


def executed(dask_worker):
    return dask_worker.state.executed_count


@pytest.mark.parametrize("n, p, rows_per_task", SHAPES)
@pytest.mark.parametrize("client_kind", ["process_client", "thread_client"])
def test_workers_give_the_bits_of_one_call(request, client_kind, n, p, rows_per_task):
    client = request.getfixturevalue(client_kind)
    x, w = sample(n * 31 + p, n, p)
    before = client.run(executed)
    assert_bits_of_one_call(x, w, client=client, rows_per_task=rows_per_task)
    after = client.run(executed)
    tasks = {worker: after[worker] - before[worker] for worker in after}
    if rows_per_task is not None:
        assert sum(tasks.values()) == -(-n // rows_per_task)
        if n // rows_per_task >= 8:
            assert all(tasks.values()), f"one worker did every task: {tasks}"


AT_SHAPES = [
    # n, m, p, rows per task (None: the default cut)
    (1, 5, 2, None), (17, 40, 3, 7), (200, 31, 1, 4), (300, 1000, 3, None), (90, 600, 4, 64),
]


@pytest.mark.parametrize("n, m, p, rows_per_task", AT_SHAPES)
@pytest.mark.parametrize("client_kind", ["process_client", "thread_client"])
def test_at_other_points_workers_give_the_bits_of_one_call(request, client_kind, n, m, p,
                                                           rows_per_task):
    client = request.getfixturevalue(client_kind)
    x, w = sample(n * 37 + p, n, p)
    y, _ = sample(m * 41 + p, m, p)
    y[::5] = x[np.arange(0, m, 5) % n]  # some query points on sample points
    options = dict(at=y, client=client, rows_per_task=rows_per_task)
    before = client.run(executed)
    assert_same_bits(quenoril.spatial_ranks(x, w, at=y),
                     quenoril.distributed.spatial_ranks(x, w, **options))
    after = client.run(executed)
    if rows_per_task is not None:
        assert sum(after[k] - before[k] for k in after) == -(-m // rows_per_task)
    assert_same_bits(quenoril.spatial_depth(x, w, at=y),
                     quenoril.distributed.spatial_depth(x, w, **options))


def test_at_data_frames_carry_the_query_index(process_client):
    pd = pytest.importorskip("pandas")
    x, w = sample(15, 80, 3)
    y, _ = sample(16, 50, 3)
    frame = pd.DataFrame(x, columns=["a", "b", "c"])
    at = pd.DataFrame(y[:, [2, 0, 1]], columns=["c", "a", "b"], index=pd.RangeIndex(500, 550))
    ranks = quenoril.distributed.spatial_ranks(frame, w, at=at, client=process_client,
                                               rows_per_task=9)
    assert ranks.index.equals(at.index) and list(ranks.columns) == ["a", "b", "c"]
    assert same_bits(quenoril.spatial_ranks(x, w, at=y), ranks.to_numpy())
    depth = quenoril.distributed.spatial_depth(frame, w, at=at, client=process_client)
    assert depth.index.equals(at.index)
    assert same_bits(quenoril.spatial_depth(x, w, at=y), depth.to_numpy())
    with pytest.raises(ValueError, match="it lacks x's column 'c'"):
        quenoril.distributed.spatial_ranks(frame, w, at=at[["a", "b"]], client=process_client)


def test_default_weights_and_any_memory_order(process_client):
    x, _ = sample(5, 300, 4)
    actual = quenoril.distributed.spatial_ranks(np.ascontiguousarray(x), client=process_client,
                                                rows_per_task=41)
    assert_same_bits(quenoril.spatial_ranks(x, np.ones(300)), actual)
    integers = np.arange(40, dtype=np.int32).reshape(20, 2) % 7
    assert_bits_of_one_call(integers, client=process_client, rows_per_task=3)


@pytest.mark.parametrize("x, w, at", [
    (np.zeros(3), None, None),
    (np.zeros((3, 2)), np.ones(2), None),
    (np.array([["a", "b"]]), None, None),
    (np.zeros((0, 2)), None, None),
    (np.zeros((0, 2)), None, np.zeros((3, 2))),
    (np.zeros((3, 2)), None, np.zeros((3, 3))),
    (np.zeros((3, 2)), None, np.zeros(2)),
])
def test_input_errors_are_the_ones_of_spatial_ranks(process_client, x, w, at):
    with pytest.raises(ValueError) as expected:
        quenoril.spatial_ranks(x, w, at=at)
    with pytest.raises(ValueError) as actual:
        quenoril.distributed.spatial_ranks(x, w, at=at, client=process_client)
    assert str(actual.value) == str(expected.value)


@pytest.mark.parametrize("option, value, message", [
    *[("rows_per_task", v, "rows_per_task must be a positive integer")
      for v in (0, -1, 2.5, True, "4")],
    *[("retries", v, "retries must be a non-negative integer") for v in (-1, 1.5)],
    ("nan_policy", "ignore", "nan_policy must be one of 'propagate', 'omit', 'raise'"),
    ("rescale", None, "rescale must be True or False"),
])
def test_bad_options_are_refused(process_client, option, value, message):
    with pytest.raises(ValueError, match=message):
        quenoril.distributed.spatial_ranks(np.zeros((3, 2)), client=process_client,
                                           **{option: value})


@pytest.mark.parametrize("client", ["x", 3, distributed.LocalCluster])
def test_a_client_that_is_no_client_is_refused(client):
    with pytest.raises(TypeError, match=r"^client must be a distributed.Client, or None for "):
        quenoril.distributed.spatial_ranks(np.zeros((3, 2)), client=client)


@pytest.mark.parametrize("query", [False, True], ids=["in sample", "at other points"])
def test_nan_policy_and_rescale_as_in_spatial_ranks(process_client, query):
    x, w = sample(17, 300, 3, special=False)
    x[[5, 80], [0, 2]] = np.nan
    w[9] = np.nan
    y, _ = sample(18, 120, 3, special=False)
    y[7, 1] = np.nan
    options = dict(at=y * 1e200 if query else None, nan_policy="omit")
    for function in (quenoril.spatial_ranks, quenoril.spatial_depth):
        on_dask = getattr(quenoril.distributed, function.__name__)
        expected = function(x * 1e200, w, **options)
        assert np.isnan(expected).any() and not np.isnan(expected).all()
        assert same_bits(expected, on_dask(x * 1e200, w, client=process_client,
                                           rows_per_task=40, **options))
    with pytest.raises(ValueError, match=r"x has NaN in 3 points"):
        quenoril.distributed.spatial_ranks(x, w, client=process_client, nan_policy="raise")


def test_data_frames_come_back_as_data_frames(process_client):
    pd = pytest.importorskip("pandas")
    x, w = sample(6, 120, 3)
    frame = pd.DataFrame(x, columns=["a", "b", "c"], index=pd.RangeIndex(100, 220))
    actual = quenoril.distributed.spatial_ranks(frame, w, client=process_client, rows_per_task=9)
    expected = quenoril.spatial_ranks(frame, w)
    assert isinstance(actual, pd.DataFrame)
    assert actual.index.equals(frame.index) and list(actual.columns) == ["a", "b", "c"]
    assert same_bits(expected.to_numpy(), actual.to_numpy())


def test_row_module_ships_inside_the_package():
    package_dir = os.path.dirname(quenoril.__file__)
    module = _loader.load_module("QuenorilRows")
    assert os.path.dirname(module._name) == package_dir
    assert hasattr(module, "wtdr_rows_") and hasattr(module, "wtdr_at_")


def test_empty_results_need_no_tasks(process_client):
    before = process_client.run(executed)
    for x, at, shape in [(np.zeros((4, 0)), None, (4, 0)), (np.zeros((4, 3)), np.zeros((0, 3)),
                                                            (0, 3))]:
        r = quenoril.distributed.spatial_ranks(x, at=at, client=process_client)
        assert r.shape == shape
    assert process_client.run(executed) == before


def install_fault(marker, fault):
    """On a worker: the first task anywhere in the cluster to take the marker raises
    ("raise") or kills its worker's process mid-task ("kill"); every other task runs."""
    import quenoril._rows as rows

    def faulty(original):
        def task(*args):
            try:
                os.close(os.open(marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
            except FileExistsError:
                return original(*args)
            if fault == "kill":
                os.kill(os.getpid(), signal.SIGKILL)
            raise RuntimeError("injected fault")
        return task

    rows.rank_rows = faulty(rows.rank_rows)
    rows.rank_at = faulty(rows.rank_at)


@pytest.fixture
def inject_fault(fresh_client, tmp_path):
    """inject_fault(fault, workers=None) plants the fault on fresh_client's workers and returns
    the marker that the faulty task leaves behind."""
    def inject(fault, workers=None):
        marker = str(tmp_path / fault)
        fresh_client.run(install_fault, marker, fault, workers=workers)
        return marker
    return inject


@pytest.mark.parametrize("query", [False, True], ids=["in sample", "at other points"])
@pytest.mark.parametrize("fault, n, rows_per_task", [("raise", 900, 50), ("kill", 3000, 100)])
def test_a_failed_task_is_rerun(fresh_client, inject_fault, fault, n, rows_per_task, query):
    """A raise is retried; a killed worker takes its tasks with it, and, at other points, the
    spans of query points it held, which the call sends again."""
    x, w = sample(7, n, 3)
    y = sample(17, n, 3)[0] if query else None
    victim = sorted(fresh_client.nthreads())[0]
    pids = fresh_client.run(os.getpid)
    marker = inject_fault(fault, workers=[victim] if fault == "kill" else None)
    actual = quenoril.distributed.spatial_ranks(x, w, at=y, client=fresh_client,
                                                rows_per_task=rows_per_task)
    assert os.path.exists(marker), "no task failed: the fault was not injected"
    if fault == "kill":
        with pytest.raises(ProcessLookupError):
            os.kill(pids[victim], 0)  # that process is gone
    assert_same_bits(quenoril.spatial_ranks(x, w, at=y), actual)


def test_a_worker_that_dies_with_the_only_copy_of_the_sample(tmp_path):
    """With one worker, the scattered sample dies with it; the call scatters it again."""
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster, set_as_default=False) as client:
        x, w = sample(11, 600, 3)
        marker = str(tmp_path / "kill")
        client.run(install_fault, marker, "kill")
        actual = quenoril.distributed.spatial_ranks(x, w, client=client, rows_per_task=50)
        assert os.path.exists(marker), "no task failed: the fault was not injected"
        assert_same_bits(quenoril.spatial_ranks(x, w), actual)


def test_a_task_that_raises_without_retries_raises_the_call(fresh_client, inject_fault):
    x, w = sample(8, 900, 3)
    inject_fault("raise")
    with pytest.raises(RuntimeError, match="injected fault"):
        quenoril.distributed.spatial_ranks(x, w, client=fresh_client, rows_per_task=50,
                                           retries=0)
    # The cluster is fine afterwards, and the next call is whole.
    assert_bits_of_one_call(x, w, client=fresh_client, rows_per_task=50, retries=0)


def install_delay(marker, seconds):
    """On a worker: every task leaves the marker and waits the seconds before it ranks."""
    import quenoril._rows as rows

    original = rows.rank_rows

    def slow(*args):
        open(marker, "a").close()
        time.sleep(seconds)
        return original(*args)

    rows.rank_rows = slow


def scheduler_tasks(dask_scheduler):
    return len(dask_scheduler.tasks)


def call_keys(client):
    return [key for key in client.futures if str(key).startswith("quenoril-rows-")]


def interrupt(client):
    os.kill(os.getpid(), signal.SIGINT)  # as Ctrl-C: KeyboardInterrupt in the main thread


def cancel(client):
    client.cancel([distributed.Future(key, client) for key in call_keys(client)])


def close(client):
    client.close()


@pytest.mark.parametrize("way_out, action, error, message", [
    ("a task raises", None, RuntimeError, "injected fault"),
    ("interrupt", interrupt, KeyboardInterrupt, ""),
    ("the user cancels the tasks", cancel, CancelledError,
     r"tasks were cancelled \(client.cancel\)"),
    ("the client is closed", close, RuntimeError, "the Dask client was closed while the call ran"),
])
def test_every_way_out_raises_one_clear_error_and_leaves_nothing(fresh_client, tmp_path, caplog,
                                                                 way_out, action, error,
                                                                 message):
    """The call is stopped mid-way; it raises the error that says why (a user's cancel is
    not taken for a lost sample and rerun), no event loop task is left with an exception
    nobody retrieved, and the scheduler holds none of the call's tasks or its sample."""
    # What earlier tests left for the collector (their clusters' futures) is logged now, not
    # counted against this call.
    gc.collect()
    caplog.clear()
    x, w = sample(9, 600, 3)
    marker = str(tmp_path / "started")
    if action is None:
        fresh_client.run(install_fault, marker, "raise")
    else:
        fresh_client.run(install_delay, marker, 0.1)  # 60 tasks of 0.1 s on three workers

        def act_once_started():
            while not os.path.exists(marker):
                time.sleep(0.01)
            time.sleep(0.2)
            action(fresh_client)

        threading.Thread(target=act_once_started, daemon=True).start()
    with distributed.Client(fresh_client.scheduler.address, set_as_default=False) as observer:
        started = time.monotonic()
        with pytest.raises(error, match=message):
            quenoril.distributed.spatial_ranks(x, w, client=fresh_client, rows_per_task=10,
                                               retries=0)
        assert time.monotonic() - started < 30
        deadline = time.monotonic() + 10
        while observer.run_on_scheduler(scheduler_tasks) and time.monotonic() < deadline:
            time.sleep(0.05)
        assert observer.run_on_scheduler(scheduler_tasks) == 0, way_out
    gc.collect()  # an unretrieved exception is logged when its task is collected
    assert not [record for record in caplog.records if "never retrieved" in record.getMessage()]


def test_a_series_of_weights_is_paired_by_label(process_client):
    pd = pytest.importorskip("pandas")
    x, w = sample(14, 60, 2)
    frame = pd.DataFrame(x, index=[f"p{i}" for i in range(60)])
    shuffled = pd.Series(w, index=frame.index).sample(frac=1.0, random_state=3)
    assert_same_bits(quenoril.spatial_ranks(x, w),
                     quenoril.distributed.spatial_ranks(frame, shuffled, client=process_client,
                                                        rows_per_task=7).to_numpy())
    with pytest.raises(ValueError, match="index does not match"):
        quenoril.distributed.spatial_ranks(frame, pd.Series(w), client=process_client)


def test_progress_bar_where_asked(process_client, capsys):
    x, w = sample(10, 500, 2)
    assert_bits_of_one_call(x, w, client=process_client, rows_per_task=25, progress=True)
    assert "100% Completed" in capsys.readouterr().out


def scheduler_prefixes(dask_scheduler):
    return sorted(dask_scheduler.task_prefixes)


def test_the_current_client_is_used(tmp_path):
    x, w = sample(11, 400, 3)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster) as client:  # the default client
        assert_bits_of_one_call(x, w, rows_per_task=30)
        assert "quenoril-rows" in client.run_on_scheduler(scheduler_prefixes)


def ranks_from_a_task(x, w):
    with distributed.worker_client() as client:  # gives up this task's thread while it waits
        return quenoril.distributed.spatial_ranks(x, w, client=client, rows_per_task=40)


def test_from_inside_a_task_with_the_worker_client(process_client):
    # Both workers have one thread: the outer task must give its up for the spans to run.
    x, w = sample(13, 300, 2)
    actual = process_client.submit(ranks_from_a_task, x, w).result(timeout=120)
    assert_same_bits(quenoril.spatial_ranks(x, w), actual)


def test_without_a_client_a_local_cluster_is_started_and_closed():
    x, w = sample(12, 400, 3)
    with pytest.raises(ValueError):
        distributed.get_client()
    assert_bits_of_one_call(x, w, rows_per_task=30)
    with pytest.raises(ValueError):
        distributed.get_client()  # nothing is left behind


def test_the_readme_example(tmp_path):
    example = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "dask",
                           "example.py")
    result = subprocess.run([sys.executable, example], cwd=tmp_path, capture_output=True,
                            text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "True\n"


def test_without_dask_the_error_names_the_packages():
    blocked = ("import sys\n"
               "sys.modules['distributed'] = None\n"
               "import quenoril.distributed\n")
    result = subprocess.run([sys.executable, "-c", blocked], capture_output=True, text=True)
    assert result.returncode != 0
    assert "ImportError" in result.stderr
    assert "python3-dask" in result.stderr and "python3-distributed" in result.stderr

