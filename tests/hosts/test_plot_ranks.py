"""plot_ranks.py: the arrows are the module's ranks, every benchmark entry with the counter
becomes one bar, and the script writes a PNG.

Usage: QUENORIL_LIBRARY=<module> QUENORIL_BENCH_FIXTURE=<json> python3 test_plot_ranks.py
with examples/python on PYTHONPATH.
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np
from matplotlib.collections import PathCollection
from matplotlib.quiver import Quiver

import plot_ranks
from without_package import load_wtdr, wtdr

FIXTURE = os.environ["QUENORIL_BENCH_FIXTURE"]
FIXTURE_BARS = [("plain/2000/2", 4.0), ("module/2000/2", 3.75), ("avx2/2000/2", 1.25)]


class Bench(unittest.TestCase):
    def test_entries_with_the_counter_in_file_order(self):
        self.assertEqual(plot_ranks.read_bench(FIXTURE), FIXTURE_BARS)

    def test_only_the_entries_matching_the_pattern(self):
        self.assertEqual(plot_ranks.read_bench(FIXTURE, only=r"^(module|avx2)/"),
                         FIXTURE_BARS[1:])
        with self.assertRaisesRegex(ValueError, "no benchmark entry matching 'nothing' has"):
            plot_ranks.read_bench(FIXTURE, only="nothing")

    def test_results_without_the_counter_are_an_error(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp) / "no_counter.json"
            path.write_text(json.dumps({"benchmarks": [{"name": "plain/10/2", "cpu_time": 1}]}))
            with self.assertRaisesRegex(ValueError, "no benchmark entry has the counter"):
                plot_ranks.read_bench(path)


class Figure(unittest.TestCase):
    def test_arrows_are_the_ranks_and_bars_the_counters(self):
        x, w = plot_ranks.sample()
        r = wtdr(load_wtdr(), x, w)
        fig = plot_ranks.draw(x, w, r, plot_ranks.read_bench(FIXTURE))
        ranks_axes, bench_axes = fig.axes
        (arrows,) = [c for c in ranks_axes.get_children() if isinstance(c, Quiver)]
        np.testing.assert_array_equal(arrows.U, r[:, 0])
        np.testing.assert_array_equal(arrows.V, r[:, 1])
        np.testing.assert_array_equal(arrows.X, x[:, 0])
        (points,) = [c for c in ranks_axes.collections if isinstance(c, PathCollection)]
        np.testing.assert_array_equal(points.get_offsets(), x)
        labels = [t.get_text() for t in bench_axes.get_yticklabels()]
        widths = [bar.get_width() for bar in bench_axes.patches]
        self.assertEqual(list(zip(labels, widths)), FIXTURE_BARS)
        # Every arrow tip lies inside the drawn area.
        (x0, x1), (y0, y1) = ranks_axes.get_xlim(), ranks_axes.get_ylim()
        tips = x + r
        self.assertTrue(np.all((tips[:, 0] > x0) & (tips[:, 0] < x1)))
        self.assertTrue(np.all((tips[:, 1] > y0) & (tips[:, 1] < y1)))

    def test_the_script_writes_a_png(self):
        script = Path(plot_ranks.__file__)
        with tempfile.TemporaryDirectory() as tmp:
            for extra in ([], ["--bench", FIXTURE]):
                out = Path(tmp) / "ranks.png"
                done = subprocess.run([sys.executable, str(script), "-o", str(out), *extra],
                                      capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(out.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
                out.unlink()
            done = subprocess.run([sys.executable, str(script), "-o", str(out),
                                   "--bench", str(Path(tmp) / "missing.json")],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 1)
            self.assertRegex(done.stderr, r"^plot_ranks: .*missing\.json")
            self.assertFalse(out.exists())


if __name__ == "__main__":
    unittest.main(verbosity=2)
