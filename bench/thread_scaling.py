"""How quenoril.spatial_ranks(x, w, workers=k) scales over threads of one process.

Times quenoril.spatial_ranks(x, w, workers=k) for k = 1, 2, 4, 8 threads (the rows cut into
spans, a few per thread, ranked with wtdr_rows_ while ctypes has released the GIL) against one
call (workers=1: one wtdr_ call, one core) on the same n-by-p sample, the two taking turns,
checks every result against the one call bit for bit, and writes the speed-up and efficiency
as JSON, CSV and a PNG plot. With --dask it times quenoril.distributed.spatial_ranks on
LocalClusters of k single-threaded worker processes in the same run, the same way (the
cluster started before the clock), for the two side by side.

    python3 bench/thread_scaling.py [--n 20000] [--p 3] [--threads 1 2 4 8] [--repeats 7]
        [--dask] [--out docs/thread_scaling]
    python3 bench/thread_scaling.py --replot docs/thread_scaling.json

Each count takes its best of --repeats runs, and the one call its best of the runs that took
turns with them, since other work on the machine only ever slows a run down; the speed-up
against the fastest one call of the whole run is recorded too. A benchmark,
not a test: the figures move with the machine and with whatever else runs on it, so the load
average is recorded beside them.
"""

import argparse
import csv
import json
import os

import numpy as np

import quenoril
from timing import available_cores, cpu_description, load_average, turns


def row_of(count, baseline, seconds, pairs, load):
    one, best = min(baseline), min(seconds)
    speedup = one / best
    return {"count": count, "seconds": best, "seconds_all": seconds, "one_call_seconds": one,
            "one_call_seconds_all": baseline, "speedup": speedup,
            "efficiency": speedup / count, "ns_per_pair": best * count / pairs * 1e9,
            "load_average": load}


def time_threads(x, w, counts, repeats, expected, pairs):
    rows = []
    for threads in counts:
        load = load_average()
        baseline, seconds = turns(lambda: quenoril.spatial_ranks(x, w, workers=threads),
                                  lambda: quenoril.spatial_ranks(x, w), repeats, expected,
                                  f"{threads} threads")
        rows.append(row_of(threads, baseline, seconds, pairs, load))
        report_row("threads", rows[-1])
    return rows


def time_dask(x, w, counts, repeats, expected, pairs):
    import distributed
    import quenoril.distributed as on_dask

    rows = []
    for workers in counts:
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      dashboard_address=":0") as cluster, \
                distributed.Client(cluster, set_as_default=False) as client:
            # A small call first, so that the workers have imported and loaded everything.
            on_dask.spatial_ranks(x[:4 * workers], w[:4 * workers], client=client,
                                  rows_per_task=1)
            load = load_average()
            baseline, seconds = turns(lambda: on_dask.spatial_ranks(x, w, client=client),
                                      lambda: quenoril.spatial_ranks(x, w), repeats, expected,
                                      f"{workers} Dask workers")
        rows.append(row_of(workers, baseline, seconds, pairs, load))
        report_row("Dask workers", rows[-1])
    return rows


def report_row(what, row):
    print(f"{row['count']} {what}: {row['seconds']:.4f} s against one call's "
          f"{row['one_call_seconds']:.4f} s, speed-up {row['speedup']:.2f}, efficiency "
          f"{row['efficiency']:.0%}, {row['ns_per_pair']:.3f} core-ns per pair; load average "
          f"before {row['load_average']}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--n", type=int, default=20_000)
    parser.add_argument("--p", type=int, default=3)
    parser.add_argument("--threads", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--repeats", type=int, default=7,
                        help="timed runs of each count; the best one counts")
    parser.add_argument("--dask", action="store_true",
                        help="time quenoril.distributed on LocalClusters of as many worker "
                             "processes too")
    parser.add_argument("--out", default="docs/thread_scaling",
                        help="path without suffix for the .json, .csv and .png files")
    parser.add_argument("--replot", metavar="JSON",
                        help="write the table and the plot of an earlier run's JSON file "
                             "again, and stop")
    args = parser.parse_args()
    if args.replot:
        with open(args.replot, encoding="utf-8") as saved:
            write_outputs(json.load(saved), os.path.splitext(args.replot)[0])
        return

    rng = np.random.default_rng(20261222)
    x = np.asfortranarray(rng.standard_normal((args.n, args.p)))
    w = rng.uniform(0.5, 2.0, args.n)
    pairs = args.n * args.n
    cores = available_cores()
    counts = [k for k in args.threads if k <= cores]
    for k in sorted(set(args.threads) - set(counts)):
        print(f"{k}: skipped, this machine gives the process {cores} cores")

    load_before = load_average()
    expected = quenoril.spatial_ranks(x, w)
    report = {
        "n": args.n, "p": args.p, "repeats": args.repeats, "pairs": pairs,
        "cpu": cpu_description(), "cores": cores, "load_average_before": load_before,
        "threads": time_threads(x, w, counts, args.repeats, expected, pairs),
    }
    if args.dask:
        import distributed

        report["dask"] = distributed.__version__
        report["dask_workers"] = time_dask(x, w, counts, args.repeats, expected, pairs)
    report["load_average_after"] = load_average()
    one_calls = [s for rows in (report["threads"], report.get("dask_workers", []))
                 for row in rows for s in row["one_call_seconds_all"]]
    report["one_call_seconds"] = min(one_calls)
    report["ns_per_pair"] = min(one_calls) / pairs * 1e9
    # Beside each count's own turns, the stricter measure: against the fastest one call of the
    # whole run (a single core can be slowed for a while by other work on the machine, which
    # flatters the counts whose turns met it).
    for rows in (report["threads"], report.get("dask_workers", [])):
        for row in rows:
            row["speedup_against_best_one_call"] = report["one_call_seconds"] / row["seconds"]
    print(f"against the run's fastest one call, {report['one_call_seconds']:.4f} s: "
          + ", ".join(f"{row['count']} threads {row['speedup_against_best_one_call']:.2f}"
                      for row in report["threads"]))
    write_outputs(report, args.out)
    print(f"wrote {args.out}.json, .csv and .png")


def write_outputs(report, out):
    with open(out + ".json", "w", encoding="utf-8") as saved:
        json.dump(report, saved, indent=2)
        saved.write("\n")
    with open(out + ".csv", "w", encoding="utf-8", newline="") as saved:
        table = csv.writer(saved)
        # Each row: the best call of that count, and the best of the one calls that took turns
        # with it.
        table.writerow(["how", "count", "seconds", "one_call_seconds", "speedup", "efficiency",
                        "core_ns_per_pair", "speedup_against_best_one_call"])
        for how in ("threads", "dask_workers"):
            for row in report.get(how, []):
                table.writerow([how, row["count"], f"{row['seconds']:.4f}",
                                f"{row['one_call_seconds']:.4f}", f"{row['speedup']:.2f}",
                                f"{row['efficiency']:.3f}", f"{row['ns_per_pair']:.3f}",
                                f"{row['speedup_against_best_one_call']:.2f}"])
    plot(report, out + ".png")


def plot(report, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(figsize=(5.5, 4.2), dpi=120)
    counts = [row["count"] for row in report["threads"]]
    top = max(counts + [1])
    axes.plot([1, top], [1, top], color="0.6", linestyle="--", label="ideal")
    lines = [("threads", "spatial_ranks(..., workers=k), threads", "o")]
    if report.get("dask_workers"):
        lines.append(("dask_workers", "quenoril.distributed, worker processes", "s"))
    for key, label, marker in lines:
        rows = report[key]
        axes.plot([r["count"] for r in rows], [r["speedup"] for r in rows], marker=marker,
                  label=label)
        for row in rows:
            axes.annotate(f"{row['efficiency']:.0%}", (row["count"], row["speedup"]),
                          textcoords="offset points", xytext=(6, -12), fontsize=8)
    axes.set_xlabel("threads (or single-threaded Dask worker processes)")
    axes.set_ylabel("speed-up over one wtdr_ call")
    axes.set_title(f"n = {report['n']:,}, p = {report['p']}: one call "
                   f"{report['one_call_seconds']:.3f} s", fontsize=10)
    axes.set_xticks(counts)
    axes.set_xlim(0.5, top + 0.5)
    axes.set_ylim(0, top + 0.5)
    axes.grid(alpha=0.3)
    axes.legend(loc="upper left", fontsize=8)
    figure.tight_layout()
    figure.savefig(path)


if __name__ == "__main__":
    main()
