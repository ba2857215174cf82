# Shapes (scatter matrices up to scale, normalised to trace p) and the standardisation of points
# by them: rank_shape, sign_shape, the shape argument of spatial_ranks and spatial_depth, and
# the fixed-point iteration they share.

# The most iterations of a shape's fixed-point step, and the condition it stops at:
# |p C / tr C - I| (Frobenius) at the returned shape.
shape_iterations <- 100
shape_tolerance <- 1e-9

rank_shape <- function(x, w = NULL, na.action = na.pass, cores = 1) {
    check_cores(cores)
    s <- complete_sample(x, w, na.action)
    check_for_shape(s$points, s$weights, "rank_shape")
    named_shape(rank_shape_of(s$points, s$weights, cores), s$points)
}

sign_shape <- function(x, w = NULL, center = NULL, na.action = na.pass) {
    s <- complete_sample(x, w, na.action)
    check_for_shape(s$points, s$weights, "sign_shape")
    center <- if (is.null(center)) median_of(s$points, s$weights) else
        center_vector(center, ncol(s$points), "center")
    named_shape(sign_shape_of(s$points, s$weights, center), s$points)
}

# The shape V (trace p) at which the ranks of z_i = V^(-1/2) x_i have p C / tr C = I,
# C = sum (w_i / S) R_i R_i': one ranks call per step.
rank_shape_of <- function(points, weights, cores = 1, what = "rank_shape") {
    shape_fixed_point(points, weights, what, function(root) {
        ranks_of(standardised(points, root), weights, cores)
    })
}

# Tyler's shape about center: the same fixed point with the signs of V^(-1/2) (x_i - center).
sign_shape_of <- function(points, weights, center) {
    shape_fixed_point(points, weights, "sign_shape", function(root) {
        signs_of(standardised(points, root), root_times(center, root))
    })
}

# The fixed point V of V <- V^(1/2) (p C / tr C) V^(1/2), scaled to trace p, where C is the
# weighted mean outer product of scores(V^(-1/2)) (the scores of the points standardised by V),
# from the weighted covariance matrix (or the identity if that is singular). Stops when
# |p C / tr C - I| <= shape_tolerance at V, else warns after shape_iterations steps and returns
# the last V; attribute "iterations": the steps taken.
shape_fixed_point <- function(points, weights, what, scores) {
    p <- ncol(points)
    share <- weights / sum(weights)
    shape <- start_shape(points, share)
    identity <- diag(p)
    for (step in 0:shape_iterations) {
        r <- scores(symmetric_power(shape, -0.5))
        C <- crossprod(r, r * share)
        spread <- sum(diag(C))
        if (!is.finite(spread) || !(spread > 0) || !positive_definite(C)) {
            stop(what, ": the points' scores span fewer than ", p, " dimensions (do the ",
                 "points lie in a lower-dimensional plane, or on a few lines through the ",
                 "centre?)", call. = FALSE)
        }
        D <- p * C / spread
        if (sqrt(sum((D - identity)^2)) <= shape_tolerance) break
        if (step == shape_iterations) {
            warning(sprintf("%s did not converge in %d steps: |p C / tr C - I| = %.3g",
                            what, shape_iterations, sqrt(sum((D - identity)^2))),
                    call. = FALSE)
            break
        }
        half <- symmetric_power(shape, 0.5)
        shape <- trace_p(symmetrised(half %*% D %*% half))
    }
    attr(shape, "iterations") <- step
    shape
}

# The weighted covariance matrix scaled to trace p, or the identity where it is singular.
start_shape <- function(points, share) {
    centre <- colSums(points * share)
    centred <- sweep(points, 2, centre)
    covariance <- symmetrised(crossprod(centred, centred * share))
    if (!all(is.finite(covariance)) || !positive_definite(covariance)) {
        return(diag(ncol(points)))
    }
    trace_p(covariance)
}

trace_p <- function(m) m * (nrow(m) / sum(diag(m)))
symmetrised <- function(m) (m + t(m)) / 2

# Every eigenvalue positive, the smallest above rounding of the largest.
positive_definite <- function(m) {
    values <- eigen(m, symmetric = TRUE, only.values = TRUE)$values
    all(is.finite(values)) && values[[length(values)]] > length(values) *
        .Machine$double.eps * values[[1]]
}

# V^power for a symmetric positive definite V, by its eigen decomposition: the symmetric root.
symmetric_power <- function(m, power) {
    e <- eigen(m, symmetric = TRUE)
    symmetrised(e$vectors %*% (e$values^power * t(e$vectors)))
}

# The rows of points times the symmetric matrix root (z_i = root x_i for every point x_i), each
# coordinate of z summed in coordinate order from +0, one rounded product and sum at a time,
# so that the standardised points depend on root and nothing else (not on the BLAS).
standardised <- function(points, root) {
    z <- matrix(0, nrow(points), ncol(points), dimnames = dimnames(points))
    for (j in seq_len(ncol(root))) {
        column <- double(nrow(points))
        for (k in seq_len(nrow(root))) column <- column + points[, k] * root[k, j]
        z[, j] <- column
    }
    z
}

# One point times root, as standardised forms it.
root_times <- function(point, root) standardised(matrix(point, 1), root)[1, ]

# The shape argument of spatial_ranks and spatial_depth: NULL, "inner", or a p x p symmetric
# positive definite matrix; the inverse root that standardises the points (NULL for none).
shape_root <- function(shape, points, weights, cores) {
    if (is.null(shape)) return(NULL)
    symmetric_power(shape_value(shape, points, weights, cores), -0.5)
}

shape_value <- function(shape, points, weights, cores) {
    if (identical(shape, "inner")) {
        what <- "shape = \"inner\""
        check_for_shape(points, weights, what)
        return(rank_shape_of(points, weights, cores, what))
    }
    shape_matrix(shape, ncol(points))
}

# shape as a double p x p matrix, or a one-line error saying what it must be.
shape_matrix <- function(shape, p) {
    if (!is.matrix(shape) || !is.numeric(shape) || !identical(dim(shape), c(p, p)) || p == 0) {
        stop(sprintf("shape must be NULL, \"inner\" or a %d x %d numeric matrix", p, p),
             call. = FALSE)
    }
    shape <- unname(matrix(as.double(shape), p, p))
    if (!all(is.finite(shape)) || !isSymmetric(shape) || !positive_definite(shape)) {
        stop("shape must be symmetric and positive definite", call. = FALSE)
    }
    shape
}

# A check of the standardisation argument before any work: the form only (a matrix's values
# are looked at once the sample is known).
check_shape <- function(shape) {
    if (is.null(shape) || identical(shape, "inner") || (is.matrix(shape) && is.numeric(shape))) {
        return(invisible())
    }
    stop("shape must be NULL, \"inner\" or a symmetric positive definite matrix",
         call. = FALSE)
}

named_shape <- function(shape, points) {
    names <- colnames(points)
    if (!is.null(names)) dimnames(shape) <- list(names, names)
    shape
}

# What a shape needs: finite points, at least p + 1 of them, weights of one sign.
check_for_shape <- function(points, weights, what) {
    check_finite(points, weights, what)
    check_weights(weights, what)
    if (ncol(points) == 0) stop(what, ": x has no coordinates", call. = FALSE)
    if (nrow(points) <= ncol(points)) {
        stop(sprintf("%s needs more points than coordinates: x has %d point%s in %d dimension%s",
                     what, nrow(points), if (nrow(points) == 1) "" else "s", ncol(points),
                     if (ncol(points) == 1) "" else "s"), call. = FALSE)
    }
}
