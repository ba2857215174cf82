"""Draws the weighted spatial ranks of a small 2-D sample: every point with its rank as an
arrow. With --bench, also a bar chart of the nanoseconds per pair of every benchmark entry.
The ranks come from the built module, loaded without the package (without_package.py).

    python3 examples/python/plot_ranks.py -o docs/spatial_ranks.png
    python3 examples/python/plot_ranks.py --bench results.json -o ranks_and_bench.png
    python3 examples/python/plot_ranks.py --bench results.json --only '/n:2000/p:2_median$' ...

results.json is Google Benchmark's JSON output (--benchmark_format=json, or
--benchmark_out=results.json --benchmark_out_format=json); every entry that carries the
counter ns_per_pair becomes one bar, labelled with the entry's name. With --only, only the
entries whose name the regular expression matches (re.search).
"""

import argparse
import json
import re
import sys

import matplotlib

matplotlib.use("Agg")  # files only, no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from without_package import load_wtdr, wtdr  # noqa: E402

COUNTER = "ns_per_pair"


def sample(seed=6):
    """A cloud of 30 points with weights 1 to 4, and three outliers of weight 1."""
    rng = np.random.default_rng(seed)
    cloud = rng.normal(size=(30, 2)) * [1.2, 0.7]
    outliers = np.array([[4.5, 2.5], [-4.0, 1.5], [0.5, -3.5]])
    x = np.vstack([cloud, outliers])
    w = np.concatenate([rng.integers(1, 5, size=30).astype(float), np.ones(3)])
    return x, w


def read_bench(path, only=None):
    """[(name, ns per pair)] of every entry of a Google Benchmark JSON file with the counter,
    in file order; with `only`, of the entries whose name that regular expression matches."""
    with open(path) as f:
        entries = json.load(f).get("benchmarks", [])
    pattern = re.compile(only) if only is not None else None
    bars = [(e["name"], float(e[COUNTER])) for e in entries
            if COUNTER in e and (pattern is None or pattern.search(e["name"]))]
    if not bars:
        which = f" matching {only!r}" if only is not None else ""
        raise ValueError(f"{path}: no benchmark entry{which} has the counter {COUNTER}")
    return bars


def draw(x, w, r, bench=None):
    """The figure: points (area by weight) with their ranks as arrows; bars when bench is given."""
    fig, axes = plt.subplots(1, 2 if bench else 1, figsize=(12 if bench else 7, 6),
                             squeeze=False, constrained_layout=True)
    ax = axes[0][0]
    ax.scatter(x[:, 0], x[:, 1], s=25 * w, color="#1f4e79", alpha=0.75, zorder=3,
               label="point (area by weight)")
    ax.quiver(x[:, 0], x[:, 1], r[:, 0], r[:, 1], angles="xy", scale_units="xy", scale=1,
              color="#c0392b", width=0.004, zorder=2, label="its spatial rank (length at most 1)")
    # Arrows are drawn in the axes' units (a rank is at most 1 long): make room for their tips.
    ends = np.vstack([x, x + r])
    low, high = ends.min(axis=0) - 0.4, ends.max(axis=0) + 0.4
    ax.set_xlim(low[0], high[0])
    ax.set_ylim(low[1], high[1])
    ax.set_aspect("equal")
    ax.grid(alpha=0.3)
    ax.legend(loc="upper left", fontsize=9)
    ax.set_title("Weighted spatial ranks: short near the centre, near 1 far out")
    ax.set_xlabel("first coordinate")
    ax.set_ylabel("second coordinate")
    if bench:
        names = [name for name, _ in bench]
        values = [ns for _, ns in bench]
        bx = axes[0][1]
        bars = bx.barh(names, values, color="#2e86c1")
        bx.bar_label(bars, fmt="%.3g ns", padding=3, fontsize=9)
        bx.invert_yaxis()  # first entry on top
        bx.set_xlabel("nanoseconds per pair (j, k)")
        bx.set_title("Benchmark: time per pair for each path")
        bx.margins(x=0.2)
        bx.grid(axis="x", alpha=0.3)
    return fig


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", default="spatial_ranks.png", help="PNG file to write")
    parser.add_argument("--bench", help="Google Benchmark JSON results to draw beside the ranks")
    parser.add_argument("--only", metavar="REGEX",
                        help="draw only the benchmark entries whose name matches REGEX")
    args = parser.parse_args(argv)
    try:
        bench = read_bench(args.bench, args.only) if args.bench else None
    except (OSError, ValueError, re.error) as e:
        print(f"plot_ranks: {e}", file=sys.stderr)
        return 1
    x, w = sample()
    fig = draw(x, w, wtdr(load_wtdr(), x, w), bench)
    fig.savefig(args.output, dpi=110)
    print(f"wrote {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
