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
# The iteration only approaches a median that is a sample point, so where it stops on its
# step size the nearest sample point is tried by the same condition, and taken if it holds.
median_of <- function(points, weights) {
    total <- sum(weights)
    theta <- colSums(points * weights) / total
    for (iteration in seq_len(median_iterations)) {
        at <- median_step(points, weights, theta)
        if (at$median) return(theta)
        step <- longer_step(points, weights, theta, at$step)
        theta <- theta + step
        if (sqrt(sum(step^2)) <= median_tolerance * (sqrt(sum(theta^2)) + at$spread / total)) {
            nearest <- points[which.min(at$distance), ]
            if (median_step(points, weights, nearest)$median) return(nearest)
            return(theta)
        }
    }
    warning(sprintf("spatial_median did not converge in %d steps; the last step was %.3g long",
                    median_iterations, sqrt(sum(step^2))), call. = FALSE)
    theta
}

# The step doubled as long as that lowers the objective: near a heavy sample point the
# Weiszfeld step is short, and on its own would creep towards a median close to that point.
longer_step <- function(points, weights, theta, step) {
    objective <- function(t) sum(weights * sqrt(rowSums(sweep(points, 2, t)^2)))
    best <- objective(theta + step)
    for (doubling in 1:40) {
        value <- objective(theta + 2 * step)
        if (!(value < best)) break
        best <- value
        step <- 2 * step
    }
    step
}

# At theta: whether theta is the median (|R| <= eta), else the step; the distances to the
# points and their weighted sum.
median_step <- function(points, weights, theta) {
    d <- sweep(points, 2, theta)
    distance <- sqrt(rowSums(d^2))
    away <- distance > 0
    eta <- sum(weights[!away])
    pull <- weights[away] / distance[away]
    resultant <- colSums(d[away, , drop = FALSE] * pull)
    r <- sqrt(sum(resultant^2))
    list(median = r <= eta, step = max(0, 1 - eta / r) * resultant / sum(pull),
         distance = distance, spread = sum(weights * distance))
}

# The sample of x and w after na.action: its points, weights and the omitted rows (if any).
complete_sample <- function(x, w, na.action) {
    points <- point_matrix(x)
    n <- nrow(points)
    weights <- if (is.null(w)) rep(1, n) else weight_vector(w, n)
    check_points(n, "x: the sample has no points")
    after_na_action(points, weights, na.action)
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

# Points (and weights, or groups) without missing or infinite values, or a one-line error.
check_finite <- function(points, weights, what, weights_name = "w") {
    if (anyNA(points) || anyNA(weights)) {
        stop(what, ": ", if (anyNA(points)) "x" else weights_name, " has missing values ",
             "(na.action = na.omit leaves those points out)", call. = FALSE)
    }
    if (!all(is.finite(points)) || !all(is.finite(weights))) {
        stop(what, ": ", if (!all(is.finite(points))) "x" else weights_name,
             " has infinite values", call. = FALSE)
    }
}

check_weights <- function(weights, what) {
    if (any(weights < 0)) stop(what, ": the weights must not be negative", call. = FALSE)
    if (!(sum(weights) > 0)) stop(what, ": the weights total 0", call. = FALSE)
}

# --- The location tests --------------------------------------------------------------------

spatial_sign_test <- function(x, mu = 0, shape = NULL, permutations = 0, na.action = na.pass) {
    one_sample_test(x, mu, shape, permutations, na.action, data_name(substitute(x)), list(
        name = "spatial_sign_test", method = "spatial sign test", what = "signs",
        scores = function(z) signs_of(z, double(ncol(z))),
        inner = function(points, mu, what) sign_shape_of(points, rep(1, nrow(points)), mu, what)))
}

spatial_signed_rank_test <- function(x, mu = 0, shape = NULL, permutations = 0,
                                     na.action = na.pass, cores = 1) {
    check_cores(cores)
    one_sample_test(x, mu, shape, permutations, na.action, data_name(substitute(x)), list(
        name = "spatial_signed_rank_test", method = "spatial signed-rank test",
        what = "signed ranks",
        scores = function(z) signed_ranks_of(z, rep(1, nrow(z)), double(ncol(z)), cores),
        inner = function(points, mu, what) {
            signed_rank_shape_of(points, rep(1, nrow(points)), mu, cores, what)
        }))
}

spatial_rank_test <- function(x, ...) UseMethod("spatial_rank_test")

spatial_rank_test.default <- function(x, g, shape = NULL, permutations = 0,
                                      na.action = na.pass, cores = 1, ...) {
    check_unused(list(...))
    data.name <- paste(data_name(substitute(x)), "by", data_name(substitute(g)))
    rank_test(x, g, shape, permutations, na.action, cores, data.name)
}

spatial_rank_test.formula <- function(formula, data = parent.frame(), ...) {
    if (length(formula) != 3 || length(attr(terms(formula), "term.labels")) != 1) {
        stop("formula must be of the form points ~ group, e.g. cbind(a, b) ~ g",
             call. = FALSE)
    }
    frame <- model.frame(formula, data, na.action = na.pass)
    points <- model.response(frame)
    if (is.null(dim(points))) points <- matrix(points)
    data.name <- paste(data_name(formula[[2]]), "by", data_name(formula[[3]]))
    rank_test_dots(points, frame[[2]], data.name, ...)
}

spatial_rank_test.list <- function(x, ...) {
    samples <- lapply(seq_along(x), function(i) point_matrix(x[[i]], sprintf("sample %d", i)))
    dims <- vapply(samples, ncol, 0L)
    if (length(unique(dims)) > 1) {
        stop("the samples have different numbers of coordinates: ",
             paste(dims, collapse = ", "), call. = FALSE)
    }
    labels <- if (is.null(names(x))) seq_along(x) else names(x)
    g <- factor(rep(labels, vapply(samples, nrow, 0L)), levels = unique(labels))
    points <- do.call(rbind, lapply(samples, unname))
    colnames(points) <- colnames(samples[[1]])
    rank_test_dots(points, g, data_name(substitute(x)), ...)
}

# The default method's arguments after the points and groups, for the other methods.
rank_test_dots <- function(x, g, data.name, shape = NULL, permutations = 0,
                           na.action = na.pass, cores = 1) {
    rank_test(x, g, shape, permutations, na.action, cores, data.name)
}

# The one-sample tests: the scores (signs or signed ranks) of x - mu, standardised first by the
# given shape or the test's own inner shape about mu; then Q2 = n T' B^-1 T.
one_sample_test <- function(x, mu, shape, permutations, na.action, data.name, kind) {
    check_shape(shape)
    K <- permutation_count(permutations)
    s <- complete_sample(x, NULL, na.action)
    points <- s$points
    n <- nrow(points)
    p <- ncol(points)
    check_finite(points, s$weights, kind$name)
    check_enough(n, p, kind$name)
    mu <- center_vector(mu, p, "mu")
    V <- if (identical(shape, "inner")) {
        kind$inner(points, mu, sprintf("%s (shape = \"inner\")", kind$name))
    } else if (!is.null(shape)) {
        shape_matrix(shape, p)
    }
    d <- sweep(points, 2, mu)
    z <- if (is.null(V)) d else standardised(d, symmetric_power(V, -0.5))
    scores <- kind$scores(z)
    whitened <- whitened_scores(scores, kind)
    statistic <- sum(colSums(whitened)^2) / n
    p.value <- if (K == 0) {
        pchisq(statistic, p, lower.tail = FALSE)
    } else {
        sign_change_p_value(whitened, statistic, K)
    }
    method <- test_method(kind$method, shape, K, "sign changes")
    names(mu) <- colnames(points)
    test_result(statistic, as.double(p), p.value, method, data.name, V, K, null.value = mu)
}

# The c-sample test: the ranks R_i of the pooled sample (standardised first by the given
# shape or the pooled sample's rank shape), B = mean R_i R_i', and
# Q2 = sum_g n_g Rbar_g' B^-1 Rbar_g with p (c - 1) degrees of freedom.
rank_test <- function(x, g, shape, permutations, na.action, cores, data.name) {
    check_cores(cores)
    check_shape(shape)
    K <- permutation_count(permutations)
    groups <- group_factor(g, x)
    # The groups travel with the points through na.action, as weights would.
    s <- complete_sample(x, as.integer(groups), na.action)
    points <- s$points
    codes <- s$weights
    N <- nrow(points)
    p <- ncol(points)
    check_finite(points, codes, "spatial_rank_test", "g")
    groups <- factor(levels(groups)[codes], levels = levels(groups))
    counts <- tabulate(codes, nlevels(groups))
    if (nlevels(groups) < 2) {
        stop("spatial_rank_test needs at least two groups: g has ", nlevels(groups),
             call. = FALSE)
    }
    if (any(counts == 0)) {
        empty <- levels(groups)[counts == 0]
        stop(sprintf("spatial_rank_test: group%s %s %s no points (droplevels drops unused levels)",
                     if (length(empty) > 1) "s" else "", paste(sQuote(empty, FALSE), collapse = ", "),
                     if (length(empty) > 1) "have" else "has"), call. = FALSE)
    }
    check_enough(N, p, "spatial_rank_test")
    ones <- rep(1, N)
    V <- if (identical(shape, "inner")) {
        rank_shape_of(points, ones, cores, "spatial_rank_test (shape = \"inner\")")
    } else if (!is.null(shape)) {
        shape_matrix(shape, p)
    }
    z <- if (is.null(V)) points else standardised(points, symmetric_power(V, -0.5))
    whitened <- whitened_scores(ranks_of(z, ones, cores), list(name = "spatial_rank_test",
                                                              what = "ranks"))
    statistic <- group_statistic(whitened, codes, counts)
    df <- as.double(p * (length(counts) - 1))
    p.value <- if (K == 0) {
        pchisq(statistic, df, lower.tail = FALSE)
    } else {
        relabelling_p_value(whitened, counts, statistic, K)
    }
    method <- test_method(sprintf("spatial rank test of %d groups", length(counts)), shape, K,
                          "relabellings")
    test_result(statistic, df, p.value, method, data.name, V, K)
}

# The scores times R^-1, where B = R'R (Cholesky) is their mean outer product: then
# n T' B^-1 T = |sum of the rows|^2 / n, and likewise for the sums over groups. B singular
# is refused.
whitened_scores <- function(scores, kind) {
    B <- symmetrised(crossprod(scores) / nrow(scores))
    if (!all(is.finite(B)) || !positive_definite(B)) {
        stop(sprintf("%s: B, the mean outer product of the %s, is singular (do the points lie ",
                     kind$name, kind$what), "in a lower-dimensional plane or on a few lines ",
             "through mu?)", call. = FALSE)
    }
    scores %*% backsolve(chol(B), diag(ncol(B)))
}

# sum over groups of |sum of the group's rows|^2 / n_g.
group_statistic <- function(whitened, codes, counts) {
    sums <- rowsum(whitened, codes, reorder = TRUE)
    sum(rowSums(sums^2) / counts)
}

# (1 + #{Q2* >= Q2}) / (1 + K) over K random sign changes of the scores (R's random numbers,
# so set.seed makes it reproducible), in blocks of a few million signs.
sign_change_p_value <- function(whitened, statistic, K) {
    n <- nrow(whitened)
    block <- max(1L, min(K, floor(2^22 / n)))
    at_least <- 0
    done <- 0
    while (done < K) {
        k <- min(block, K - done)
        signs <- matrix(sample(c(-1, 1), n * k, replace = TRUE), n, k)
        changed <- colSums(crossprod(whitened, signs)^2) / n
        at_least <- at_least + sum(changed >= statistic * (1 - 64 * .Machine$double.eps))
        done <- done + k
    }
    (1 + at_least) / (1 + K)
}

# The same over K random relabellings of the pooled ranks: each draws, without replacement,
# the points of every group but the last (whose sum is then the total less theirs), so that a
# relabelling costs N - n_c random numbers.
relabelling_p_value <- function(whitened, counts, statistic, K) {
    groups <- length(counts)
    total <- colSums(whitened)
    ends <- cumsum(counts[-groups])
    starts <- ends - counts[-groups] + 1
    drawn <- nrow(whitened) - counts[[groups]]
    sums <- matrix(0, groups, ncol(whitened))
    at_least <- 0
    for (k in seq_len(K)) {
        chosen <- sample.int(nrow(whitened), drawn)
        for (g in seq_len(groups - 1)) {
            sums[g, ] <- colSums(whitened[chosen[starts[[g]]:ends[[g]]], , drop = FALSE])
        }
        sums[groups, ] <- total - colSums(sums[-groups, , drop = FALSE])
        if (sum(rowSums(sums^2) / counts) >= statistic * (1 - 64 * .Machine$double.eps)) {
            at_least <- at_least + 1
        }
    }
    (1 + at_least) / (1 + K)
}

# "Spatial sign test", "Affine invariant spatial sign test, p-value by 999 sign changes", ...
test_method <- function(test, shape, K, permuted) {
    method <- if (is.null(shape)) test else if (identical(shape, "inner")) {
        paste("affine invariant", test)
    } else {
        paste(test, "(standardised by a given shape)")
    }
    method <- paste0(toupper(substring(method, 1, 1)), substring(method, 2))
    if (K > 0) method <- sprintf("%s, p-value by %d %s", method, K, permuted)
    method
}

test_result <- function(statistic, df, p.value, method, data.name, shape, K, null.value = NULL) {
    result <- list(statistic = c(Q2 = statistic), parameter = c(df = df), p.value = p.value,
                   null.value = null.value, alternative = "two.sided", method = method,
                   data.name = data.name, permutations = K)
    if (is.null(null.value)) result$alternative <- NULL
    if (!is.null(shape)) result$shape <- shape
    structure(result, class = "htest")
}

# Arguments the default method has no use for (a misspelt one would otherwise pass unseen).
check_unused <- function(extra) {
    if (length(extra) == 0) return(invisible())
    labels <- names(extra)
    if (is.null(labels)) labels <- character(length(extra))
    labels[!nzchar(labels)] <- "(unnamed)"
    stop("spatial_rank_test: unused argument", if (length(extra) > 1) "s", " ",
         paste(labels, collapse = ", "), call. = FALSE)
}

permutation_count <- function(permutations) {
    if (!is.numeric(permutations) || length(permutations) != 1 || is.na(permutations) ||
        permutations < 0 || permutations != round(permutations) ||
        permutations > .Machine$integer.max) {
        stop("permutations must be a whole number, 0 for the chi-square p-value", call. = FALSE)
    }
    as.integer(permutations)
}

check_enough <- function(n, p, what) {
    if (p == 0) stop(what, ": x has no coordinates", call. = FALSE)
    if (n <= p) {
        stop(sprintf("%s needs more points than coordinates: x has %d point%s in %d dimension%s",
                     what, n, if (n == 1) "" else "s", p, if (p == 1) "" else "s"),
             call. = FALSE)
    }
}

# g as a factor with one value per point of x.
group_factor <- function(g, x) {
    n <- if (is.data.frame(x) || is.matrix(x)) nrow(x) else length(x)
    if (!is.null(dim(g)) || !(is.atomic(g) || is.factor(g)) || length(g) != n) {
        stop(sprintf("g must be a vector or factor with one group per point: it has %d values ",
                     length(g)), sprintf("for %d points", n), call. = FALSE)
    }
    if (is.factor(g)) g else factor(g)
}

data_name <- function(expr) paste(deparse(expr, width.cutoff = 60L), collapse = " ")
