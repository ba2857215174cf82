# The statistics built on spatial signs and ranks: signs, the spatial median, signed ranks,
# the sign and rank covariance matrices, and the one- and c-sample location tests.

# The most steps of the spatial median's iteration, and its relative step size at the end.
median_iterations <- 10000
median_tolerance <- 1e-12

spatial_signs <- function(x, w = NULL, center = NULL, na.action = na.pass) {
    s <- complete_sample(x, w, na.action)
    center <- sample_center(center, s, "spatial_signs")
    rows_back(signs_of(s$points, center), s$omitted)
}

spatial_median <- function(x, w = NULL, na.action = na.pass) {
    s <- complete_sample(x, w, na.action)
    check_finite(s$points, s$weights, "spatial_median")
    check_weights(s$weights, "spatial_median")
    median <- median_of(s$points, s$weights)
    names(median) <- colnames(s$points)
    median
}

spatial_signed_ranks <- function(x, w = NULL, center = NULL, na.action = na.pass, cores = 1) {
    check_cores(cores)
    s <- complete_sample(x, w, na.action)
    center <- sample_center(center, s, "spatial_signed_ranks")
    rows_back(signed_ranks_of(s$points, s$weights, center, cores), s$omitted)
}

rank_covariance <- function(x, w = NULL, na.action = na.pass, cores = 1) {
    check_cores(cores)
    s <- complete_sample(x, w, na.action)
    check_finite(s$points, s$weights, "rank_covariance")
    check_weights(s$weights, "rank_covariance")
    named_shape(mean_outer(ranks_of(s$points, s$weights, cores), s$weights), s$points)
}

sign_covariance <- function(x, w = NULL, center = NULL, na.action = na.pass) {
    s <- complete_sample(x, w, na.action)
    check_finite(s$points, s$weights, "sign_covariance")
    check_weights(s$weights, "sign_covariance")
    center <- sample_center(center, s, "sign_covariance")
    named_shape(mean_outer(signs_of(s$points, center), s$weights), s$points)
}

# sum (w_i / S) r_i r_i': symmetric by construction.
mean_outer <- function(r, weights) symmetrised(crossprod(r, r * (weights / sum(weights))))

# The signs U(x_i - center): the library's term for the one-point sample center (weight 1) at
# every point, bit for bit.
signs_of <- function(points, center) {
    ranks_at(matrix(center, 1), 1, points)
}

# The rank of every d_i = x_i - center against the 2n points (d, -d) weighted (w, w).
signed_ranks_of <- function(points, weights, center, cores = 1) {
    d <- sweep(points, 2, center)
    ranks_at(rbind(d, -d), c(weights, weights), d, cores)
}

# The weighted spatial median by the modified Weiszfeld step (Vardi and Zhang 2000), from the
# weighted mean: at theta, with eta the weight on the points at theta and R the sum of
# w_i U(x_i - theta) over the others, theta is the median when |R| <= eta; else the step
# max(0, 1 - eta / |R|) R / sum(w_i / |x_i - theta|). Stops there, or when the step is at most
# median_tolerance times |theta| plus the mean distance; warns if neither happens.
median_of <- function(points, weights) {
    total <- sum(weights)
    theta <- colSums(points * weights) / total
    for (iteration in seq_len(median_iterations)) {
        d <- sweep(points, 2, theta)
        distance <- sqrt(rowSums(d^2))
        away <- distance > 0
        eta <- sum(weights[!away])
        pull <- weights[away] / distance[away]
        resultant <- colSums(d[away, , drop = FALSE] * pull)
        r <- sqrt(sum(resultant^2))
        if (r <= eta) return(theta)
        step <- max(0, 1 - eta / r) * resultant / sum(pull)
        theta <- theta + step
        if (sqrt(sum(step^2)) <=
            median_tolerance * (sqrt(sum(theta^2)) + sum(weights * distance) / total)) {
            return(theta)
        }
    }
    warning(sprintf("spatial_median did not converge in %d steps; the last step was %.3g long",
                    median_iterations, sqrt(sum(step^2))), call. = FALSE)
    theta
}

# The sample of x and w after na.action: its points, weights and the omitted rows (if any).
complete_sample <- function(x, w, na.action) {
    points <- point_matrix(x)
    n <- nrow(points)
    weights <- if (is.null(w)) rep(1, n) else weight_vector(w, n)
    check_points(n, "x: the sample has no points")
    complete <- na_rows(points, weights, na.action)
    omitted <- attr(complete, "na.action")
    if (!is.null(omitted)) {
        kept <- seq_len(n)[-omitted]
        check_points(length(kept), "x: the sample has no points left after na.action")
        points <- points[kept, , drop = FALSE]
        weights <- weights[kept]
    }
    list(points = points, weights = weights, omitted = omitted)
}

# One row per point of x, as spatial_ranks returns them under na.action.
rows_back <- function(rows, omitted) {
    if (is.null(omitted)) return(rows)
    if (inherits(omitted, "exclude")) return(naresid(omitted, rows))
    attr(rows, "na.action") <- omitted
    rows
}

# The given centre as a vector of p doubles, or the sample's weighted spatial median.
sample_center <- function(center, s, what) {
    if (!is.null(center)) return(center_vector(center, ncol(s$points), "center"))
    check_finite(s$points, s$weights, paste0(what, " (about the spatial median)"))
    check_weights(s$weights, paste0(what, " (about the spatial median)"))
    median_of(s$points, s$weights)
}

# A point as p finite doubles; a single number stands for that number in every coordinate.
center_vector <- function(center, p, what) {
    if (!is.numeric(center) || !is.null(dim(center)) && length(center) != p ||
        !(length(center) %in% c(1, p)) || !all(is.finite(center))) {
        stop(sprintf("%s must be a finite number or a numeric vector of %d coordinates", what, p),
             call. = FALSE)
    }
    rep_len(as.double(center), p)
}

check_finite <- function(points, weights, what) {
    if (anyNA(points) || anyNA(weights)) {
        stop(what, ": x or w has missing values (na.action = na.omit leaves those points out)",
             call. = FALSE)
    }
    if (!all(is.finite(points)) || !all(is.finite(weights))) {
        stop(what, ": x or w has infinite values", call. = FALSE)
    }
}

check_weights <- function(weights, what) {
    if (any(weights < 0)) stop(what, ": the weights must not be negative", call. = FALSE)
    if (!(sum(weights) > 0)) stop(what, ": the weights total 0", call. = FALSE)
}
