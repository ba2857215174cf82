"""What ranking in spans on the calling thread costs, and how soon Ctrl-C ends a call.

With workers=1, quenoril.spatial_ranks ranks a large sample in spans of rows on the calling
thread, one call of the row routines each (wtdr_rows_ in sample, wtdr_at_ at other points),
so that a pending KeyboardInterrupt is raised as soon as a span returns. This times such a
call against one call of the library on the same sample (wtdr_ in sample, wtdr_at_ for all
the query points: the package's bound on a span lifted for the turn), the two taking turns,
every result checked bit for bit, and prints the median and the best of each and the
overhead of the spans; then it interrupts calls in child interpreters, SIGINT a while after
each call began, and prints how long each took to end.

    taskset -c 3 python3 bench/interrupt_spans.py [--n 20000] [--p 3] [--repeats 15]
        [--interrupts 7] [--interrupt-n 150000]

A benchmark, not a test: the figures move with the machine and whatever else runs on it, so
the CPU and the load average are printed beside them; pin it to one core (taskset) for steady
figures.
"""

import argparse
import queue
import signal
import statistics
import subprocess
import sys
import threading
import time

import numpy as np

import quenoril
from quenoril import _threads
from timing import cpu_description, load_average, turns

CHILD = r"""
import signal, sys
import numpy as np
import quenoril

signal.signal(signal.SIGINT, signal.default_int_handler)
x = np.random.default_rng(5).standard_normal((int(sys.argv[1]), int(sys.argv[2])))
print("calling", flush=True)
try:
    quenoril.spatial_ranks(x)
    print("returned", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""


def one_call(call):
    """call() with the package's bound on a span lifted: one call of the library."""
    bound = _threads._MAX_PAIR_COORDINATES_PER_SPAN
    _threads._MAX_PAIR_COORDINATES_PER_SPAN = 2**62
    try:
        return call()
    finally:
        _threads._MAX_PAIR_COORDINATES_PER_SPAN = bound


def time_spans(what, call, repeats):
    expected = one_call(call)
    spans = _threads.spans(len(expected), expected.shape[0] * expected.shape[1], 1)
    baseline, seconds = turns(call, lambda: one_call(call), repeats, expected, what)
    one, cut = statistics.median(baseline), statistics.median(seconds)
    print(f"{what}: {len(spans)} spans of about {spans[0][1] - spans[0][0]} rows, median "
          f"{cut:.4f} s (best {min(seconds):.4f}) against one call's {one:.4f} s (best "
          f"{min(baseline):.4f}): {cut / one - 1:+.2%} by the medians, "
          f"{min(seconds) / min(baseline) - 1:+.2%} by the best")


def time_interrupts(n, p, count):
    """Seconds from SIGINT to the end of the call, in count child interpreters."""
    waits = []
    rng = np.random.default_rng(7)
    for _ in range(count):
        child = subprocess.Popen([sys.executable, "-c", CHILD, str(n), str(p)],
                                 stdout=subprocess.PIPE, text=True)
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(line.strip()) for line in child.stdout],
                         daemon=True).start()
        try:
            if lines.get(timeout=60) != "calling":
                raise SystemExit("the child did not start its call")
            time.sleep(rng.uniform(0.3, 0.8))
            child.send_signal(signal.SIGINT)
            sent = time.perf_counter()
            ended = lines.get(timeout=120)
            waits.append(time.perf_counter() - sent)
            if ended != "interrupted":
                raise SystemExit(f"the call was not interrupted: {ended}")
        finally:
            child.kill()
            child.wait()
    print(f"Ctrl-C at n = {n:,}, p = {p}: the call ended {statistics.median(waits) * 1e3:.1f} ms "
          f"after SIGINT (median of {count}; at most {max(waits) * 1e3:.1f} ms)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--n", type=int, default=20_000)
    parser.add_argument("--p", type=int, default=3)
    parser.add_argument("--repeats", type=int, default=15)
    parser.add_argument("--interrupts", type=int, default=7)
    parser.add_argument("--interrupt-n", type=int, default=150_000)
    args = parser.parse_args()
    rng = np.random.default_rng(20261222)
    x = np.asfortranarray(rng.standard_normal((args.n, args.p)))
    w = rng.uniform(0.5, 2.0, args.n)
    y = np.asfortranarray(rng.standard_normal((args.n, args.p)))
    print(f"{cpu_description()}; load average {load_average()}")
    time_spans(f"in sample, n = {args.n:,}, p = {args.p}",
               lambda: quenoril.spatial_ranks(x, w), args.repeats)
    time_spans(f"at {args.n:,} other points", lambda: quenoril.spatial_ranks(x, w, at=y),
               args.repeats)
    time_interrupts(args.interrupt_n, args.p, args.interrupts)
    print(f"load average after {load_average()}")


if __name__ == "__main__":
    main()
