# rank_shape and the shape argument of spatial_ranks and spatial_depth: the standardised
# sample ranked bit for bit, the rank shape's fixed-point condition and affine equivariance,
# the affine invariance it gives the ranks and depths, and the refusals.

source("bits.R")  # bits: NaN equals NaN, everything else bit for bit

error_of <- function(expr) tryCatch({ expr; "" }, error = conditionMessage)
frobenius <- function(m) sqrt(sum(m^2))

set.seed(20270102)
n <- 120
x <- matrix(round(rnorm(n * 3) * 64) / 64, n, 3) %*% rbind(c(2, 0, 0), c(1, 1, 0), c(0, 0.5, 3))
colnames(x) <- c("a", "b", "c")
y <- x[1:15, ] + 1 / 8
w <- sample(c(0.5, 1, 2), n, replace = TRUE)

# A diagonal shape of powers of 4 has an exact inverse root, powers of 2: the ranks are those
# of the sample scaled column by column, bit for bit, in the sample and at other points, and
# so are the depths.
V <- diag(c(4, 1 / 16, 64))
scale <- c(1 / 2, 4, 1 / 8)
scaled <- sweep(x, 2, scale, "*")
expect_identical(bits(spatial_ranks(x, w, shape = V)), bits(spatial_ranks(scaled, w)))
expect_identical(bits(spatial_ranks(x, w, at = y, shape = V)),
                 bits(spatial_ranks(scaled, w, at = sweep(y, 2, scale, "*"))))
expect_identical(bits(spatial_depth(x, w, at = y, shape = V)),
                 bits(spatial_depth(scaled, w, at = sweep(y, 2, scale, "*"))))

# Any shape: the sample and at are standardised by the same root, so the ranks at the sample's
# own points are its in-sample ranks, bit for bit; and they are the ranks of x V^(-1/2).
V <- crossprod(matrix(c(2, 1, 0, 0.3, 1, 0, -1, 0.2, 1.5), 3))
expect_identical(bits(spatial_ranks(x, w, at = x, shape = V)),
                 bits(spatial_ranks(x, w, shape = V)))
e <- eigen(V, symmetric = TRUE)
root <- e$vectors %*% diag(1 / sqrt(e$values)) %*% t(e$vectors)
expect_equal(unname(spatial_ranks(x, w, shape = V)), unname(spatial_ranks(x %*% root, w)),
             tolerance = 1e-12)
expect_identical(dimnames(spatial_ranks(x, shape = V)), dimnames(x))

# The rank shape: symmetric, trace p, and at it the ranks of the standardised sample (the
# package's own ranks) meet p C / tr C = I to the iteration's tolerance, with weights and
# without; the weights count as repeated points.
for (weights in list(NULL, w)) {
    S <- rank_shape(x, weights)
    expect_identical(dimnames(S), list(colnames(x), colnames(x)))
    expect_true(isSymmetric(unname(S)) && abs(sum(diag(S)) - 3) < 1e-12)
    e <- eigen(S, symmetric = TRUE)
    z <- x %*% e$vectors %*% diag(1 / sqrt(e$values)) %*% t(e$vectors)
    r <- spatial_ranks(z, weights)
    share <- if (is.null(weights)) rep(1 / n, n) else weights / sum(weights)
    C <- crossprod(r, r * share)
    expect_true(frobenius(3 * C / sum(diag(C)) - diag(3)) < 1e-8)
    expect_true(attr(S, "iterations") >= 1 && attr(S, "iterations") < 100)
    # shape = "inner" is that shape.
    expect_identical(bits(spatial_ranks(x, weights, shape = "inner")),
                     bits(spatial_ranks(x, weights, shape = unname(S))))
}
repeated <- rep(seq_len(n), times = c(1, 2, 4)[match(w, c(0.5, 1, 2))])
expect_equal(rank_shape(x, w), rank_shape(x[repeated, ]), tolerance = 1e-7,
             check.attributes = FALSE)

# Affine equivariance: for x A' + b the shape is A V A' scaled to trace p; the ranks' Gram
# matrix and the depths with shape = "inner" do not change (reflections and a shear included).
V <- rank_shape(x)
transforms <- list(
    shear = rbind(c(1, 2, 0), c(0, 1, 0), c(0, 0, 1)),
    reflection = diag(c(-1, 1, 1)),
    mixed = rbind(c(3, -1, 0.5), c(0.2, 1, 1), c(-2, 0, 4)) / 7,
    large = diag(c(1e4, 1, 1e-3)))
for (name in names(transforms)) {
    A <- transforms[[name]]
    moved <- x %*% t(A) + rep(c(5, -3, 100), each = n)
    at_moved <- y %*% t(A) + rep(c(5, -3, 100), each = nrow(y))
    expected <- A %*% V %*% t(A)
    expect_true(frobenius(rank_shape(moved) - 3 * expected / sum(diag(expected))) <
                1e-7 * frobenius(expected) * 3 / sum(diag(expected)), info = name)
    expect_equal(tcrossprod(spatial_ranks(moved, shape = "inner")),
                 tcrossprod(spatial_ranks(x, shape = "inner")), tolerance = 1e-7, info = name)
    expect_equal(spatial_depth(moved, at = at_moved, shape = "inner"),
                 spatial_depth(x, at = y, shape = "inner"), tolerance = 1e-7, info = name)
}
# Without the shape the depths are not affine invariant: the test above can fail.
expect_false(isTRUE(all.equal(spatial_depth(x %*% t(transforms$mixed), at = y %*% t(transforms$mixed)),
                              spatial_depth(x, at = y), tolerance = 1e-3)))

# In one dimension every shape is 1: the ranks are today's.
expect_equal(c(rank_shape(x[, 1, drop = FALSE])), 1)
expect_identical(bits(spatial_ranks(x[, 2, drop = FALSE], shape = "inner")),
                 bits(spatial_ranks(x[, 2, drop = FALSE])))

# The same bits at any count of processes: each step ranks through the same spans.
if (.Platform$OS.type == "unix") {
    expect_identical(bits(rank_shape(x, w, cores = 2)), bits(rank_shape(x, w)))
    expect_identical(bits(spatial_ranks(x, w, shape = "inner", cores = 2)),
                     bits(spatial_ranks(x, w, shape = "inner")))
}

# Missing values: na.action first, then the shape of the complete points.
holey <- rbind(x[1:60, ], c(NA, 1, 1), x[61:n, ])
expect_identical(bits(rank_shape(holey, na.action = na.omit)), bits(rank_shape(x)))
excluded <- spatial_ranks(holey, shape = "inner", na.action = na.exclude)
expect_true(all(is.na(excluded[61, ])))
expect_identical(bits(excluded[-61, ]), bits(spatial_ranks(x, shape = "inner")))

# Refusals, each one line naming the problem.
flat <- cbind(x[, 1:2], x[, 1] - x[, 2])
refusals <- list(
    list(quote(spatial_ranks(x, shape = diag(2))), "^shape must be NULL, \"inner\" or a 3 x 3"),
    list(quote(spatial_ranks(x, shape = "outer")), "^shape must be NULL, \"inner\" or a"),
    list(quote(spatial_depth(x, shape = 1)), "^shape must be NULL, \"inner\" or a"),
    list(quote(spatial_ranks(x, shape = matrix(c(1, 0.5, 0, 0, 1, 0, 0, 0, 1), 3))),
         "^shape must be symmetric and positive definite$"),
    list(quote(spatial_ranks(x, shape = diag(c(1, 0, 1)))),
         "^shape must be symmetric and positive definite$"),
    list(quote(spatial_ranks(x, shape = diag(c(1, NA, 1)))),
         "^shape must be symmetric and positive definite$"),
    list(quote(rank_shape(x[1:3, ])),
         "^rank_shape needs more points than coordinates: x has 3 points in 3 dimensions$"),
    list(quote(rank_shape(flat)), "^rank_shape: the points' scores span fewer than 3 dimensions"),
    list(quote(spatial_ranks(flat, shape = "inner")),
         "^shape = \"inner\": the points' scores span fewer than 3 dimensions"),
    list(quote(rank_shape(holey)), "^rank_shape: x or w has missing values"),
    list(quote(rank_shape(x, -w)), "^rank_shape: the weights must not be negative$"),
    list(quote(rank_shape(x, 0 * w)), "^rank_shape: the weights total 0$"),
    list(quote(rank_shape(iris)), "^x: column 'Species' is not numeric$"),
    list(quote(rank_shape(x, cores = 0)), "^cores must be a whole number"))
for (refusal in refusals) {
    message <- error_of(eval(refusal[[1]]))
    expect_true(grepl(refusal[[2]], message), info = deparse(refusal[[1]]))
    expect_false(grepl("\n", message), info = deparse(refusal[[1]]))
}
