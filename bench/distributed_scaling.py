"""How quenoril.distributed scales over worker processes of one machine.

Times quenoril.distributed.spatial_ranks on LocalClusters of 1, 2, 4, 8 single-threaded worker
processes (the cluster started before the clock, the call timed whole: sending the sample,
the tasks, gathering and putting the ranks together) against one quenoril.spatial_ranks call
(one wtdr_ call, one core) on the same n-by-p sample, the two taking turns, checks every result
against the one call bit for bit, and writes the speed-up and efficiency as JSON, CSV and a
PNG plot.

    python3 bench/distributed_scaling.py [--n 40000] [--p 3] [--workers 1 2 4 8]
        [--repeats 5] [--out docs/distributed_scaling]
    python3 bench/distributed_scaling.py --replot docs/distributed_scaling.json

Each configuration counts its best of --repeats runs, and the one call its best of the runs
that took turns with them, since other work on the machine only ever slows a run down. A benchmark, not a test: the figures move with the
machine and with whatever else runs on it, so the load average is recorded beside them.
"""

import argparse
import csv
import json
import os
import time

import numpy as np

from timing import available_cores, cpu_description, load_average, turns


def task_seconds(records):
    """Each call's tasks' compute time summed, in the order of the calls, from Dask's task
    stream: beside the wall time it separates what the workers spent ranking from what the
    call spent around them, and shows whether a core ranks slower while the others run."""
    calls = {}
    for task in records:
        call, _, _ = str(task["key"]).rpartition("-")  # quenoril-rows-<call>-<first row>
        if not call.startswith("quenoril-rows-"):
            continue
        for part in task["startstops"]:
            if part["action"] == "compute":
                first, busy = calls.get(call, (part["start"], 0.0))
                calls[call] = (min(first, part["start"]), busy + part["stop"] - part["start"])
    return [busy for _, busy in sorted(calls.values())]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--n", type=int, default=40_000)
    parser.add_argument("--p", type=int, default=3)
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--repeats", type=int, default=5,
                        help="timed runs of each configuration; the best one counts")
    parser.add_argument("--out", default="docs/distributed_scaling",
                        help="path without suffix for the .json, .csv and .png files")
    parser.add_argument("--replot", metavar="JSON",
                        help="write the table and the plot of an earlier run's JSON file "
                             "again, and stop")
    args = parser.parse_args()
    if args.replot:
        with open(args.replot, encoding="utf-8") as saved:
            write_outputs(json.load(saved), os.path.splitext(args.replot)[0])
        return
    import distributed
    import quenoril.distributed

    rng = np.random.default_rng(20261222)
    x = np.asfortranarray(rng.standard_normal((args.n, args.p)))
    w = rng.uniform(0.5, 2.0, args.n)
    pairs = args.n * args.n
    cores = available_cores()

    load_before = load_average()
    expected = quenoril.spatial_ranks(x, w)
    one_call = []

    rows = []
    for workers in args.workers:
        if workers > cores:
            print(f"{workers} workers: skipped, this machine gives the process {cores} cores")
            continue
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      dashboard_address=":0") as cluster, \
                distributed.Client(cluster, set_as_default=False) as client:
            # A small call first, so that the workers have imported and loaded everything
            # before the clock starts.
            quenoril.distributed.spatial_ranks(x[:4 * workers], w[:4 * workers], client=client,
                                               rows_per_task=1)
            load = load_average()
            # The one call and the distributed call take turns, so that both meet the same
            # load from whatever else runs on the machine.
            with distributed.get_task_stream(client) as stream:
                baseline, seconds = turns(
                    lambda: quenoril.distributed.spatial_ranks(x, w, client=client),
                    lambda: quenoril.spatial_ranks(x, w), args.repeats, expected,
                    f"{workers} workers")
                time.sleep(1.0)  # the last tasks' records reach the scheduler after their results
        one_call += baseline
        one, best = min(baseline), min(seconds)
        busy = task_seconds(stream.data)[seconds.index(best)]
        speedup = one / best
        row = {"workers": workers, "seconds": best, "seconds_all": seconds,
               "one_call_seconds": one, "one_call_seconds_all": baseline,
               "speedup": speedup, "efficiency": speedup / workers, "load_average": load,
               "task_seconds": busy, "task_ns_per_pair": busy / pairs * 1e9}
        rows.append(row)
        print(f"{workers} workers: {best:.3f} s against one call's {one:.3f} s, speed-up "
              f"{speedup:.2f}, efficiency {speedup / workers:.0%}; the tasks' own time "
              f"{busy / pairs * 1e9:.3f} ns per pair, one call's {one / pairs * 1e9:.3f}; "
              f"load average before {load}")
        if load and load[0] + workers + 1 > cores:
            print(f"  note: with a load average of {load[0]:.1f} before the run, {workers} "
                  f"workers and the client had fewer than {workers + 1} of the {cores} cores "
                  "to themselves; the figures include that contention")

    one = min(one_call)
    report = {
        "n": args.n, "p": args.p, "repeats": args.repeats, "pairs": pairs,
        "one_call_seconds": one, "one_call_seconds_all": one_call,
        "ns_per_pair": one / pairs * 1e9,
        "cpu": cpu_description(), "cores": cores, "load_average_before": load_before,
        "dask": distributed.__version__, "rows": rows,
    }
    write_outputs(report, args.out)
    print(f"wrote {args.out}.json, .csv and .png")


def write_outputs(report, out):
    with open(out + ".json", "w", encoding="utf-8") as saved:
        json.dump(report, saved, indent=2)
        saved.write("\n")
    with open(out + ".csv", "w", encoding="utf-8", newline="") as saved:
        table = csv.writer(saved)
        # Each row: the cluster's best call, and the best of the one calls that took turns
        # with it.
        table.writerow(["workers", "seconds", "one_call_seconds", "speedup", "efficiency",
                        "task_ns_per_pair", "one_call_ns_per_pair"])
        for row in report["rows"]:
            table.writerow([row["workers"], f"{row['seconds']:.4f}",
                            f"{row['one_call_seconds']:.4f}", f"{row['speedup']:.2f}",
                            f"{row['efficiency']:.3f}", f"{row['task_ns_per_pair']:.3f}",
                            f"{row['one_call_seconds'] / report['pairs'] * 1e9:.3f}"])
    plot(report, out + ".png")


def plot(report, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    workers = [row["workers"] for row in report["rows"]]
    speedup = [row["speedup"] for row in report["rows"]]
    figure, axes = plt.subplots(figsize=(5.5, 4.2), dpi=120)
    top = max(workers + [1])
    axes.plot([1, top], [1, top], color="0.6", linestyle="--", label="ideal")
    axes.plot(workers, speedup, marker="o", label="quenoril.distributed")
    # What the cores' own pace allowed: the one call's time over the tasks' time per worker.
    allowed = [row["one_call_seconds"] / (row["task_seconds"] / row["workers"])
               for row in report["rows"]]
    axes.plot(workers, allowed, marker=".", linestyle=":", color="0.35",
              label="the tasks' own time alone")
    for k, s, row in zip(workers, speedup, report["rows"]):
        axes.annotate(f"{row['efficiency']:.0%}", (k, s), textcoords="offset points",
                      xytext=(6, -12), fontsize=8)
    axes.set_xlabel("worker processes (LocalCluster, one thread each)")
    axes.set_ylabel("speed-up over one wtdr_ call")
    axes.set_title(f"n = {report['n']:,}, p = {report['p']}: one call "
                   f"{report['one_call_seconds']:.2f} s", fontsize=10)
    axes.set_xticks(workers)
    axes.set_xlim(0.5, top + 0.5)
    axes.set_ylim(0, top + 0.5)
    axes.grid(alpha=0.3)
    axes.legend(loc="upper left")
    figure.tight_layout()
    figure.savefig(path)


if __name__ == "__main__":
    main()
