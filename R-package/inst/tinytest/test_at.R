# Ranks and depths at other points (at =): known values, the in-sample ranks as the ranks at
# the sample's own points, how at's columns are matched to x's, the names kept, missing
# values in at and in the sample, and the refusals.

source("bits.R")  # bits: NaN equals NaN, everything else bit for bit

error_of <- function(expr) tryCatch({ expr; "" }, error = conditionMessage)

# Known values. On a line, the rank at y is the weighted share of the sample below y minus the
# share above: the sample 0, 1, 2, 3 has rank -0.25 at its point 1 (its own term is zero), 0
# between 1 and 2, and 1 beyond its points, so depth 0.75, 1 and 0. With weights 2 and -1 on
# 0 and 1 the weight total is 1 and the rank at 0.5 is 2 - (-1) = 3: the depth is -2.
line <- matrix(0:3)
expect_identical(spatial_ranks(line, at = matrix(c(1, 1.5, 10, -4))),
                 matrix(c(-0.25, 0, 1, -1)))
expect_identical(spatial_depth(line, at = matrix(c(1, 1.5, 10, -4))), c(0.75, 1, 0, 0))
expect_identical(spatial_depth(matrix(c(0, 1)), w = c(2, -1), at = matrix(c(0.5, 2))),
                 c(-2, 0))
# In the plane, the sample (0, 0), (3, 4) seen from (6, 8), beyond both on the line through
# them: both unit vectors are (6, 8) / 10 = (3, 4) / 5, and so is their mean. Integer query
# points in a data frame, matched by position (x has no column names), are the same points,
# and their columns name the ranks'.
two_points <- rbind(c(0, 0), c(3, 4))
expect_identical(spatial_ranks(two_points, at = data.frame(a = c(6L, -3L), b = c(8L, -4L))),
                 rbind(c(a = 0.6, b = 0.8), c(-0.6, -0.8)))

# The ranks at the sample's own points are its in-sample ranks, bit for bit, for matrices and
# data frames, with coincident points, special values and weights of both signs; so are the
# depths, which without at are those of the sample's points.
set.seed(20261226)
specials <- matrix(round(rnorm(60) * 16) / 16, 20, 3)
specials[2:5, ] <- specials[1, ]
specials[7, 2] <- Inf
specials[8, 1] <- -0
specials[9, 3] <- 1e200
specials[10, 1] <- 1e-170
samples <- list(
    list(x = two_points, w = c(1, 3)),
    list(x = iris[, 1:4], w = NULL),
    list(x = as.matrix(iris[, 1:4]), w = c(1, 2.5, 0.75)[iris$Species]),
    list(x = stackloss, w = NULL),
    list(x = specials, w = sample(c(0, 0.25, 1, -1), 20, replace = TRUE)),
    list(x = matrix(7, 1, 2), w = -2))
for (s in samples) {
    info <- paste(dim(s$x), collapse = " x ")
    expect_identical(bits(spatial_ranks(s$x, s$w, at = s$x)), bits(spatial_ranks(s$x, s$w)),
                     info = info)
    expect_identical(bits(spatial_depth(s$x, s$w, at = s$x)), bits(spatial_depth(s$x, s$w)),
                     info = info)
}
# With every weight positive the depth lies in [0, 1], up to the rounding of the length; far
# from the sample it goes to 0.
flower_depth <- spatial_depth(iris[, 1:4], at = rbind(iris[, 1:4], c(1e6, 0, 0, 0)))
expect_true(all(flower_depth >= -4 * .Machine$double.eps & flower_depth <= 1))
expect_true(abs(flower_depth[[151]]) < 1e-10)

# at's columns: by name when x and at both have column names, in any order; otherwise by
# position. Every way gives the bits of at = x.
flowers <- as.matrix(iris[1:30, 1:4], rownames.force = FALSE)
reference <- bits(spatial_ranks(flowers, at = flowers))
matching <- list(
    reordered = flowers[, 4:1],
    frame_reordered = as.data.frame(flowers)[, c(2, 4, 1, 3)],
    unnamed_at = unname(flowers))
for (name in names(matching)) {
    expect_identical(bits(spatial_ranks(flowers, at = matching[[name]])), reference, info = name)
}
# x without column names: at's names are not used to match, its columns are taken as they
# stand (and name the columns of the ranks).
by_position <- bits(spatial_ranks(unname(flowers), at = flowers[, 4:1]))
expect_identical(unname(by_position),
                 bits(spatial_ranks(unname(flowers), at = unname(flowers[, 4:1]))))
expect_false(identical(unname(by_position), unname(reference)))

# Names: the ranks take at's row names (a data frame's unless automatic) and x's column names;
# the depths are named by at's rows; without at, by x's.
named_at <- flowers[1:3, 4:1]
rownames(named_at) <- c("u", "v", "w")
ranks <- spatial_ranks(flowers, at = named_at)
expect_identical(dimnames(ranks), list(c("u", "v", "w"), colnames(flowers)))
expect_identical(names(spatial_depth(flowers, at = named_at)), c("u", "v", "w"))
expect_identical(rownames(spatial_ranks(flowers, at = as.data.frame(named_at))), c("u", "v", "w"))
expect_null(rownames(spatial_ranks(flowers, at = data.frame(named_at, row.names = NULL))))
expect_null(names(spatial_depth(flowers, at = unname(named_at))))
expect_identical(names(spatial_depth(iris[3:5, 1:4])), c("3", "4", "5"))
# x without column names: the ranks take at's (its columns matched by position).
expect_identical(dimnames(spatial_ranks(unname(flowers), at = named_at)), dimnames(named_at))
expect_identical(colnames(spatial_ranks(unname(flowers), at = as.data.frame(named_at))),
                 colnames(named_at))

# Missing values in at: a row of NA (an NA depth) wherever a query point has an NA, the other
# rows as if those points were not asked about, and na.action plays no part. A NaN is not
# missing: it reaches the arithmetic and gives a row of NaN, as an infinite coordinate gives
# NaN where the arithmetic says.
queries <- rbind(a = flowers[1, ], b = c(NA, 1, 1, 1), c = c(5, NaN, 1, 1), d = flowers[9, ],
                 e = c(Inf, 3, 1, 1))
asked <- c("a", "d", "e")
for (action in list(na.pass, na.fail, na.omit, na.exclude)) {
    ranks <- spatial_ranks(flowers, at = queries, na.action = action)
    expect_identical(dimnames(ranks), list(rownames(queries), colnames(flowers)))
    expect_true(all(is.na(ranks["b", ]) & !is.nan(ranks["b", ])))
    expect_true(all(is.nan(ranks["c", ])))
    expect_identical(bits(ranks[asked, ]), bits(spatial_ranks(flowers, at = queries[asked, ])))
    depth <- spatial_depth(flowers, at = queries, na.action = action)
    expect_true(is.na(depth[["b"]]) && !is.nan(depth[["b"]]) && is.nan(depth[["c"]]))
    expect_identical(bits(depth[asked]), bits(spatial_depth(flowers, at = queries[asked, ])))
}
expect_true(all(is.na(spatial_ranks(flowers, at = queries[c("b", "c"), ]))))
expect_true(all(is.nan(spatial_ranks(flowers, at = queries[c("c", "c"), ]))))
# An infinite coordinate is not missing: it reaches the arithmetic.
expect_true(all(is.nan(spatial_ranks(flowers, at = queries["e", , drop = FALSE])[, 1])))

# na.action on the sample with at: the complete points are the sample, the result still has a
# row for every query point, and no "na.action" attribute (its rows are at's).
holey <- rbind(flowers[1:10, ], c(NA, 1, 1, 1), flowers[11:20, ])
weights <- c(seq(0.5, 5, 0.5), 1, seq(1, 10))
complete <- spatial_ranks(flowers[1:20, ], weights[-11], at = queries)
for (action in list(na.omit, na.exclude)) {
    ranks <- spatial_ranks(holey, weights, at = queries, na.action = action)
    expect_identical(bits(ranks), bits(complete))
    expect_null(attr(ranks, "na.action"))
    expect_identical(bits(spatial_depth(holey, weights, at = queries, na.action = action)),
                     bits(spatial_depth(flowers[1:20, ], weights[-11], at = queries)))
}
expect_true(all(is.na(spatial_ranks(holey, weights, at = queries))))
expect_error(spatial_ranks(holey, weights, at = queries, na.action = na.fail), "missing values")
# Without at, the depths follow na.action as the ranks do.
omitted <- spatial_depth(holey, weights, na.action = na.omit)
expect_identical(as.integer(attr(omitted, "na.action")), 11L)
expect_identical(bits(`attr<-`(omitted, "na.action", NULL)),
                 bits(spatial_depth(flowers[1:20, ], weights[-11])))
expect_true(is.na(spatial_depth(holey, weights, na.action = na.exclude)[[11]]))

# No query points: nothing to compute, the shape kept; no coordinates: every depth is 1.
expect_identical(dim(spatial_ranks(flowers, at = flowers[0, ])), c(0L, 4L))
expect_identical(spatial_depth(flowers, at = flowers[0, ]), numeric(0))
expect_identical(dim(spatial_ranks(matrix(0, 2, 0), at = matrix(0, 3, 0))), c(3L, 0L))
expect_identical(spatial_depth(matrix(0, 2, 0), at = matrix(0, 3, 0)), c(1, 1, 1))

# Refusals, each one line naming the problem: an empty sample (with or without at, before or
# after na.action), and at that does not match x.
all_missing <- matrix(c(NA, 1, 2, NA), 2)
refusals <- list(
    list(quote(spatial_ranks(flowers[0, ])), "^x: the sample has no points$"),
    list(quote(spatial_depth(flowers[0, ])), "^x: the sample has no points$"),
    list(quote(spatial_ranks(flowers[0, ], at = flowers)), "^x: the sample has no points$"),
    list(quote(spatial_depth(iris[0, 1:4], at = flowers)), "^x: the sample has no points$"),
    list(quote(spatial_ranks(all_missing, na.action = na.omit)),
         "^x: the sample has no points left after na.action$"),
    list(quote(spatial_depth(all_missing, at = matrix(1, 1, 2), na.action = na.exclude)),
         "^x: the sample has no points left after na.action$"),
    list(quote(spatial_ranks(flowers, at = flowers[, 1:3])), "^at lacks x's column 'Petal.Width'$"),
    list(quote(spatial_ranks(flowers, at = flowers[, c(1, 1, 1, 1)])),
         "^at and x name their columns differently and not every name is unique"),
    list(quote(spatial_depth(flowers, at = flowers[, 1:2])),
         "^at lacks x's columns 'Petal.Length', 'Petal.Width'$"),
    list(quote(spatial_ranks(flowers, at = cbind(flowers, z = 1))),
         "^at has column 'z', which x lacks$"),
    list(quote(spatial_ranks(flowers, at = iris[, c(5, 1:4)])),
         "^at: column 'Species' is not numeric$"),
    list(quote(spatial_ranks(unname(flowers), at = flowers[, 1:3])), "^at has 3 columns, x has 4$"),
    list(quote(spatial_ranks(flowers, at = unname(flowers[, 1, drop = FALSE]))),
         "^at has 1 column, x has 4$"),
    list(quote(spatial_ranks(flowers, at = flowers[1, ])), "^at must be a numeric matrix"),
    list(quote(spatial_ranks(flowers, at = matrix("1", 1, 4))), "^at must be a numeric matrix"),
    # na.action where at now stands, by position: the message names the likely cause.
    list(quote(spatial_ranks(flowers, NULL, na.omit)),
         "^at must be .*not a function: na.action is the fourth argument, so pass it by name"))
for (refusal in refusals) {
    message <- error_of(eval(refusal[[1]]))
    expect_true(grepl(refusal[[2]], message), info = deparse(refusal[[1]]))
    expect_false(grepl("\n", message), info = deparse(refusal[[1]]))
}
