# rescale: a sample (and its query points) whose squared distances would overflow or underflow
# is ranked scaled by one power of two, which gives the bits of the unscaled sequence wherever
# that stays in range, and the true ranks where it would not; rescale = FALSE gives the plain
# sequence. Ordinary data is not scaled at all.

source("bits.R")  # bits: NaN equals NaN, everything else bit for bit

# Short binary fractions with repeated points, a negative zero, weights of both signs, and
# query points inside, on and outside the sample.
set.seed(20270102)
x <- matrix(round(rnorm(240) * 64) / 64, 80, 3)
x[2:6, ] <- x[1, ]
x[7, 2] <- -0
w <- sample(c(0.25, 1, 2.5, -1), 80, replace = TRUE)
y <- rbind(x[1:10, ], x[11:30, ] + 1 / 128, c(40, -40, 3))
ranks <- bits(spatial_ranks(x, w))
ranks_y <- bits(spatial_ranks(x, w, at = y))
depth <- spatial_depth(x)
depth_y <- spatial_depth(x, at = y)

# Scaled by a power of two far outside the range: the bits of x itself, in the sample and at
# other points, with one process and with two. Without the scaling the squares overflow or
# underflow and the ranks are not x's.
for (factor in c(2^600, 2^-600)) {
    info <- sprintf("x * 2^%d", log2(factor))
    expect_identical(bits(spatial_ranks(x * factor, w)), ranks, info = info)
    expect_identical(bits(spatial_ranks(x * factor, w, at = y * factor)), ranks_y, info = info)
    if (.Platform$OS.type == "unix") {
        expect_identical(bits(spatial_ranks(x * factor, w, cores = 2)), ranks, info = info)
        expect_identical(bits(spatial_ranks(x * factor, w, at = y * factor, cores = 2)), ranks_y,
                         info = info)
    }
    expect_false(identical(bits(spatial_ranks(x * factor, w, rescale = FALSE)), ranks),
                 info = info)
}

# Scaled by powers of ten, whose products round: the depths within rounding of x's, where the
# plain sequence calls almost every point central (depth 1).
for (factor in c(1e155, 1e-165)) {
    info <- sprintf("x * %g", factor)
    expect_true(max(abs(spatial_depth(x * factor) - depth)) < 1e-12, info = info)
    expect_true(max(abs(spatial_depth(x * factor, at = y * factor) - depth_y)) < 1e-12,
                info = info)
    expect_true(mean(spatial_depth(x * factor, rescale = FALSE) == 1) > 0.5, info = info)
}

# Known ranks on a line, where the plain sequence fails: differences that overflow (their unit
# vectors Inf / Inf are NaN), squares that underflow to zero (each pair then adds its raw
# difference over S, a subnormal at most), squares that overflow (a length of Inf: the pair
# adds nothing). The rank of each point is the share of the points below it minus the share
# above.
huge <- .Machine$double.xmax
smallest <- 2^-1074
lines <- list(
    list(x = c(-huge, huge, 0), ranks = c(-2, 2, 0) / 3),
    list(x = c(0, smallest, 2 * smallest), ranks = c(-2, 0, 2) / 3),
    list(x = c(-1e300, 1, 0), ranks = c(-2, 2, 0) / 3))
for (line in lines) {
    info <- paste(format(line$x), collapse = " ")
    expect_identical(spatial_ranks(matrix(line$x)), matrix(line$ranks), info = info)
    expect_false(identical(spatial_ranks(matrix(line$x), rescale = FALSE), matrix(line$ranks)),
                 info = info)
}
# Differences of 1e300 and of 1e-300 cannot both be brought into range by one factor: the
# largest are kept finite, and the point far out gets its rank of 3/4 (the plain sequence
# gives it 0, its squares infinite), while the near points' mutual differences underflow.
wide <- spatial_ranks(matrix(c(0, 1e-300, 2e-300, 1e300)))
expect_identical(wide[4, ], 3 / 4)
expect_true(all(abs(wide[1:3, ] + 1 / 4) < 1e-300))
expect_identical(spatial_ranks(matrix(c(0, 1e-300, 2e-300, 1e300)), rescale = FALSE)[4, ], 0)

# rescale = FALSE is the library's plain sequence: wtdr_ on the values as given.
plain <- function(x, w) {
    matrix(.C(quenoril:::C_wtdr_, x = as.double(x), w = as.double(w), n = nrow(x), p = ncol(x),
              r = double(length(x)), NAOK = TRUE)$r, nrow(x), ncol(x))
}
for (factor in c(2^600, 1e155, 1e-165, 1)) {
    expect_identical(bits(spatial_ranks(x * factor, w, rescale = FALSE)),
                     bits(plain(x * factor, w)), info = factor)
}

# Data whose squares stay in range is not scaled, special values and all: the same bits as the
# plain sequence, at other points too. Inf and NaN travel as they would unscaled, also in a
# sample that is scaled: an infinite coordinate gives NaN in its row and column and leaves the
# other ranks as they were, a NaN query point a row of NaN.
specials <- x
specials[9, 1] <- Inf
specials[10, 3] <- 1e-130
specials[11, 2] <- -3e140
expect_identical(bits(spatial_ranks(specials, w)), bits(plain(specials, w)))
expect_identical(bits(spatial_ranks(specials, w, at = y)),
                 bits(spatial_ranks(specials, w, at = y, rescale = FALSE)))
with_inf <- x
with_inf[9, 1] <- Inf
expected <- spatial_ranks(with_inf, w)
expect_true(all(is.nan(expected[9, ])) && all(is.nan(expected[, 1])))
expect_identical(bits(spatial_ranks(with_inf * 2^600, w)), bits(expected))
at_nan <- rbind(y[1:3, ], c(NaN, 0, 0))
expect_identical(bits(spatial_ranks(x * 2^-600, w, at = at_nan * 2^-600)),
                 bits(spatial_ranks(x, w, at = at_nan)))
expect_true(all(is.nan(spatial_ranks(x * 2^-600, w, at = at_nan * 2^-600)[4, ])))

for (bad in list(NA, "yes", c(TRUE, FALSE), 1)) {
    expect_error(spatial_ranks(x, rescale = bad), "^rescale must be TRUE or FALSE$",
                 info = deparse(bad))
}
