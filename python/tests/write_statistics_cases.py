"""Writes tests/data/statistics_cases.txt: the statistics of the installed package on seeded
samples, for the R and Python packages' tests to compare with, so that both packages give the
same statistics on the same data. Run by hand with the installed package when a statistic is
added or its definition changes, and commit the output:

    python3 python/tests/write_statistics_cases.py tests/data/statistics_cases.txt

Every binary64 value is written as the 16 lower-case hexadecimal digits of its bit pattern.
"""

import sys

import numpy as np

import quenoril

HEADER = """\
# The statistics of the spatial signs and ranks on seeded samples, written by
# python/tests/write_statistics_cases.py with the Python package; the R and Python packages'
# tests compare with them. Each case, in lines of space-separated fields:
#   case <name>
#   function <the function's name, the same in R and Python>
#   x <n> <p> <the n * p coordinates, column-major>
#   w <n weights>                     (optional; default all ones)
#   center <p values>                 (optional: center= of the signs, signed ranks,
#                                      sign_covariance and sign_shape; mu= of the tests)
#   groups <n integers 1 .. c>        (spatial_rank_test: the sample of each row of x)
#   shape inner                       (optional: shape = "inner")
#   expect <rows> <cols> <values, column-major>   (the median: p 1; a test: its statistic
#                                                   Q^2, 1 1)
#   df <integer>                      (the tests: the chi-square degrees of freedom)
#   tolerance <t>
#   end
# Every binary64 value is the 16 lower-case hexadecimal digits of its bit pattern. A result v
# agrees with the expected e when |v - e| <= t * max |e| (the largest magnitude among the
# case's expected values) for every value; t = 0 means the same bits, NaN matching NaN.
"""

# Tolerances: the signs and signed ranks about a given centre are the library's bits; the
# covariances add the bits' products in the host's order; the median stops within about
# 1e-12 of its step; the shapes stop at ||p C / tr C - I|| <= 1e-9 (and the tests built on
# them with them); the plain tests are linear algebra on the bits.
BITS, SUMS, MEDIAN, SHAPE, TEST = 0.0, 1e-12, 1e-9, 1e-7, 1e-10


def hexes(values):
    array = np.asarray(values, dtype=np.float64).ravel(order="F")
    return " ".join(f"{int(v):016x}" for v in array.view(np.uint64))


def points(seed, n, p, shift=0.0, heavy=False):
    """Seeded points on a grid of 1/64 (exact in any decimal or binary reading), with a
    repeated point and a negative zero."""
    rng = np.random.default_rng(seed)
    z = rng.standard_normal((n, p))
    if heavy:
        z = z / np.maximum(np.abs(rng.standard_normal((n, 1))), 0.1)
    x = np.round((z + shift) * 64) / 64
    x[n - 1] = x[0]
    x[1, 0] = -0.0
    return x


def weights(seed, n):
    w = np.random.default_rng(seed).integers(0, 9, n) / 4.0
    w[0] = 1.5
    return w


def case(out, name, function, x, expect, tolerance, w=None, center=None, groups=None,
         inner=False, df=None):
    n, p = x.shape
    expect = np.asarray(expect, dtype=np.float64)
    expect = expect.reshape(expect.shape[0] if expect.ndim else 1, -1)  # a vector: a column
    lines = [f"case {name}", f"function {function}", f"x {n} {p} {hexes(x)}"]
    if w is not None:
        lines.append(f"w {hexes(w)}")
    if center is not None:
        lines.append(f"center {hexes(center)}")
    if groups is not None:
        lines.append("groups " + " ".join(str(int(g)) for g in groups))
    if inner:
        lines.append("shape inner")
    rows, cols = expect.shape
    lines.append(f"expect {rows} {cols} {hexes(expect)}")
    if df is not None:
        lines.append(f"df {df}")
    lines.append(f"tolerance {tolerance:g}")
    lines.append("end")
    out.write("\n".join(lines) + "\n")


def write(out):
    out.write(HEADER)
    x3, w3 = points(1, 30, 3), weights(2, 30)
    c3 = np.array([0.25, -0.5, 0.125])
    x2 = points(3, 24, 2, heavy=True)
    case(out, "signs_about_a_point", "spatial_signs", x3, quenoril.spatial_signs(x3, center=c3),
         BITS, center=c3)
    case(out, "signs_about_a_sample_point", "spatial_signs", x3,
         quenoril.spatial_signs(x3, center=x3[0]), BITS, center=x3[0])
    case(out, "signs_about_the_weighted_median", "spatial_signs", x3,
         quenoril.spatial_signs(x3, w3), MEDIAN, w=w3)
    case(out, "signed_ranks_weighted", "spatial_signed_ranks", x3,
         quenoril.spatial_signed_ranks(x3, w3, center=c3), BITS, w=w3, center=c3)
    case(out, "signed_ranks_one_coordinate", "spatial_signed_ranks", x3[:, :1],
         quenoril.spatial_signed_ranks(x3[:, :1], center=c3[:1]), BITS, center=c3[:1])
    case(out, "signed_ranks_about_the_median", "spatial_signed_ranks", x2,
         quenoril.spatial_signed_ranks(x2), MEDIAN)
    case(out, "median", "spatial_median", x2, quenoril.spatial_median(x2), MEDIAN)
    case(out, "median_weighted", "spatial_median", x3, quenoril.spatial_median(x3, w3), MEDIAN,
         w=w3)
    heavy = np.vstack([np.repeat([[1.0, 2.0]], 4, axis=0), points(4, 7, 2) * 3])
    case(out, "median_on_a_repeated_point", "spatial_median", heavy,
         quenoril.spatial_median(heavy), MEDIAN)
    case(out, "rank_covariance_weighted", "rank_covariance", x3,
         quenoril.rank_covariance(x3, w3), SUMS, w=w3)
    case(out, "sign_covariance_about_a_point", "sign_covariance", x3,
         quenoril.sign_covariance(x3, w3, center=c3), SUMS, w=w3, center=c3)
    case(out, "rank_shape", "rank_shape", x2, quenoril.rank_shape(x2), SHAPE)
    case(out, "rank_shape_weighted", "rank_shape", x3, quenoril.rank_shape(x3, w3), SHAPE,
         w=w3)
    case(out, "sign_shape_about_a_point", "sign_shape", x3,
         quenoril.sign_shape(x3, center=c3), SHAPE, center=c3)
    case(out, "sign_shape_about_the_weighted_median", "sign_shape", x3,
         quenoril.sign_shape(x3, w3), SHAPE, w=w3)
    y3 = points(5, 40, 3, shift=0.3, heavy=True)
    mu = np.array([0.0, 0.25, -0.25])
    for function, test in (("spatial_sign_test", quenoril.spatial_sign_test),
                           ("spatial_signed_rank_test", quenoril.spatial_signed_rank_test)):
        short = function[len("spatial_"):-len("_test")]
        result = test(y3, mu)
        case(out, f"{short}_test", function, y3, result.statistic, TEST, center=mu,
             df=result.df)
        result = test(y3, mu, shape="inner")
        case(out, f"{short}_test_inner", function, y3, result.statistic, SHAPE, center=mu,
             inner=True, df=result.df)
    result = quenoril.spatial_sign_test(x2)
    case(out, "sign_test_about_the_origin", "spatial_sign_test", x2, result.statistic, TEST,
         df=result.df)
    samples = [points(6, 15, 2), points(7, 12, 2, shift=0.5), points(8, 10, 2, heavy=True)]
    pooled = np.vstack(samples)
    groups = np.repeat([1, 2, 3], [len(s) for s in samples])
    for inner in (False, True):
        result = quenoril.spatial_rank_test(*samples, shape="inner" if inner else None)
        case(out, "rank_test_inner" if inner else "rank_test", "spatial_rank_test", pooled,
             result.statistic, SHAPE if inner else TEST, groups=groups, inner=inner,
             df=result.df)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: write_statistics_cases.py <output file>")
    with open(sys.argv[1], "w") as file:
        write(file)
