"""Times the statistics of the Python package beside one call of the ranks, at n = 20,000
points in p = 3 coordinates: rank_shape (its steps times one ranks call), the spatial rank
test of two samples of 10,000, and what K = 10,000 permutations add to the rank test and to
the sign and signed-rank tests. Run with the installed package, pinned to cores of their own,
for example

    taskset -c 2-5 python3 bench/statistics_speed.py --workers 1

It prints the median of --repeats runs of each call, in seconds and as a multiple of one
ranks call.
"""

import argparse
import platform
import statistics
import time

import numpy as np

import quenoril
from quenoril import _shape


def median_seconds(call, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def shape_steps(x, workers):
    """How many ranks calls rank_shape makes on x (each step of its iteration is one)."""
    calls = []
    ranks = _shape._in_sample

    def counted(*args):
        calls.append(1)
        return ranks(*args)

    _shape._in_sample = counted
    try:
        quenoril.rank_shape(x, workers=workers)
    finally:
        _shape._in_sample = ranks
    return len(calls)


def cpu_name():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=20_000)
    parser.add_argument("--permutations", type=int, default=10_000)
    parser.add_argument("--workers", type=int, default=1)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    rng = np.random.default_rng(20270102)
    mixing = np.array([[2.0, 0.0, 0.0], [1.0, 1.0, 0.0], [0.5, -1.0, 3.0]])
    x = rng.standard_normal((args.n, 3)) @ mixing.T
    a, b = x[: args.n // 2], x[args.n // 2:] + 0.01
    k, w = args.permutations, args.workers

    ranks = median_seconds(lambda: quenoril.spatial_ranks(x, workers=w), args.repeats)
    rows = [("one ranks call", ranks)]
    rows.append((f"rank_shape ({shape_steps(x, w)} ranks calls)",
                 median_seconds(lambda: quenoril.rank_shape(x, workers=w), args.repeats)))
    rank_test = median_seconds(lambda: quenoril.spatial_rank_test(a, b, workers=w),
                               args.repeats)
    rows.append(("spatial_rank_test", rank_test))
    rows.append((f"  + {k} relabellings (added)", median_seconds(
        lambda: quenoril.spatial_rank_test(a, b, permutations=k, seed=1, workers=w),
        args.repeats) - rank_test))
    sign_test = median_seconds(lambda: quenoril.spatial_sign_test(x), args.repeats)
    rows.append(("spatial_sign_test", sign_test))
    rows.append((f"  + {k} sign changes (added)", median_seconds(
        lambda: quenoril.spatial_sign_test(x, permutations=k, seed=1), args.repeats)
        - sign_test))
    signed = median_seconds(lambda: quenoril.spatial_signed_rank_test(x, workers=w),
                            args.repeats)
    rows.append(("spatial_signed_rank_test", signed))
    rows.append((f"  + {k} sign changes (added)", median_seconds(
        lambda: quenoril.spatial_signed_rank_test(x, permutations=k, seed=1, workers=w),
        args.repeats) - signed))

    print(f"{cpu_name()}; n = {args.n}, p = 3, workers = {w}, median of {args.repeats} runs")
    for name, seconds in rows:
        print(f"{name:<34} {seconds:8.3f} s  {seconds / ranks:6.2f} x one ranks call")


if __name__ == "__main__":
    main()
