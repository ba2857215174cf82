# The most elements .C can pass in one vector.
max_elements <- .Machine$integer.max

spatial_ranks <- function(x, w = NULL, at = NULL, na.action = na.pass, cores = 1,
                          rescale = TRUE, shape = NULL) {
    points <- point_matrix(x)
    n <- nrow(points)
    weights <- if (is.null(w)) rep(1, n) else weight_vector(w, n)
    queries <- if (is.null(at)) NULL else query_matrix(at, points)
    check_cores(cores)
    check_flag(rescale, "rescale")
    check_shape(shape)
    check_points(n, "x: the sample has no points")

    s <- after_na_action(points, weights, na.action)
    points <- s$points
    weights <- s$weights
    omitted <- s$omitted
    # The sample standardised by the shape (its own rank shape for "inner"), and at by the same.
    root <- shape_root(shape, points, weights, cores)
    if (!is.null(root)) {
        points <- standardised(points, root)
        if (!is.null(queries)) queries <- standardised(queries, root)
    }
    # At other points the result lines up with at's rows, whatever na.action left of the
    # sample: there is nothing for naresid to fill in.
    if (!is.null(queries)) return(ranks_at(points, weights, queries, cores, rescale))
    ranks <- ranks_of(points, weights, cores, rescale)
    if (is.null(omitted)) return(ranks)
    if (inherits(omitted, "exclude")) return(naresid(omitted, ranks))
    attr(ranks, "na.action") <- omitted
    ranks
}

spatial_depth <- function(x, w = NULL, at = NULL, na.action = na.pass, cores = 1,
                          rescale = TRUE, shape = NULL) {
    depth_of(spatial_ranks(x, w, at = at, na.action = na.action, cores = cores,
                           rescale = rescale, shape = shape))
}

# The points and weights that na.action keeps, and the omitted rows (NULL if none). The weights
# travel with the points through na.action, as weights do in a model frame.
after_na_action <- function(points, weights, na.action) {
    complete <- na_rows(points, weights, na.action)
    omitted <- attr(complete, "na.action")
    if (!is.null(omitted)) {
        kept <- seq_len(nrow(points))[-omitted]
        check_points(length(kept), "x: the sample has no points left after na.action")
        points <- points[kept, , drop = FALSE]
        weights <- weights[kept]
    }
    list(points = points, weights = weights, omitted = omitted)
}

# 1 - |r| for every row of the ranks, the length formed as the library forms it: the squares
# summed in coordinate order from +0, every product and sum rounded once (R's arithmetic on
# double vectors is binary64, element by element; sum, rowSums and crossprod are not, they may
# add in long double or in another order), then the correctly rounded root.
depth_of <- function(ranks) {
    q <- double(nrow(ranks))
    for (c in seq_len(ncol(ranks))) q <- q + ranks[, c] * ranks[, c]
    depth <- 1 - sqrt(q)
    names(depth) <- rownames(ranks)
    attr(depth, "na.action") <- attr(ranks, "na.action")
    depth
}

check_points <- function(n, message) {
    if (n == 0) stop(message, call. = FALSE)
}

check_flag <- function(value, what) {
    if (!is.logical(value) || length(value) != 1 || is.na(value)) {
        stop(what, " must be TRUE or FALSE", call. = FALSE)
    }
}

# x as a double matrix with its dimnames, or a one-line error that calls it what.
point_matrix <- function(x, what = "x") {
    if (is.data.frame(x)) {
        bad <- names(x)[!vapply(x, is_numeric_column, NA)]
        if (length(bad) > 0) {
            stop(sprintf("%s: column%s %s %s not numeric", what,
                         if (length(bad) > 1) "s" else "",
                         paste(sQuote(bad, FALSE), collapse = ", "),
                         if (length(bad) > 1) "are" else "is"), call. = FALSE)
        }
        check_size(nrow(x), ncol(x), what)
        points <- matrix(as.double(unlist(x, use.names = FALSE)), nrow(x), ncol(x))
        # Automatic row names (1, 2, ...) are not kept, as as.matrix does.
        rows <- if (.row_names_info(x) > 0) row.names(x) else NULL
        dimnames(points) <- list(rows, names(x))
        return(points)
    }
    if (!is.matrix(x) || !is.numeric(x)) {
        stop(what, " must be a numeric matrix or a data frame of numeric columns, one point ",
             "per row", call. = FALSE)
    }
    check_size(nrow(x), ncol(x), what)
    storage.mode(x) <- "double"
    attributes(x) <- list(dim = dim(x), dimnames = dimnames(x))
    x
}

# Integer and double columns; not logical, character, complex, factors, dates or matrices.
is_numeric_column <- function(column) is.numeric(column) && is.null(dim(column))

check_size <- function(n, p, what = "x") {
    if (as.double(n) * p > max_elements) {
        stop(sprintf("%s has %.0f x %.0f elements: at most 2^31 - 1 can be passed to the library",
                     what, n, p), call. = FALSE)
    }
}

# at as a double matrix whose columns are x's coordinates in x's order: matched by name when
# both have column names, else by position. Keeps at's row names and takes x's column names,
# or at's where x has none.
query_matrix <- function(at, points) {
    if (is.function(at)) {
        stop("at must be a numeric matrix or a data frame of points, not a function: ",
             "na.action is the fourth argument, so pass it by name (na.action = ...)",
             call. = FALSE)
    }
    queries <- point_matrix(at, "at")
    wanted <- colnames(points)
    given <- colnames(queries)
    if (!is.null(wanted) && !is.null(given)) {
        queries <- queries[, column_order(given, wanted), drop = FALSE]
    } else if (ncol(queries) != ncol(points)) {
        stop(sprintf("at has %d column%s, x has %d", ncol(queries),
                     if (ncol(queries) == 1) "" else "s", ncol(points)), call. = FALSE)
    }
    names <- list(rownames(queries), if (is.null(wanted)) given else wanted)
    # No names at all are no dimnames, not a list of two NULLs.
    dimnames(queries) <- if (is.null(names[[1]]) && is.null(names[[2]])) NULL else names
    queries
}

# Where each of x's column names is among at's, or a one-line error naming what does not match.
column_order <- function(given, wanted) {
    if (identical(given, wanted)) return(seq_along(wanted))
    quoted <- function(names) paste(sQuote(unique(names), FALSE), collapse = ", ")
    if (anyDuplicated(given) || anyDuplicated(wanted)) {
        stop("at and x name their columns differently and not every name is unique, so they ",
             "cannot be matched by name", call. = FALSE)
    }
    missing <- setdiff(wanted, given)
    if (length(missing) > 0) {
        stop("at lacks x's column", if (length(missing) > 1) "s " else " ", quoted(missing),
             call. = FALSE)
    }
    extra <- setdiff(given, wanted)
    if (length(extra) > 0) {
        stop("at has column", if (length(extra) > 1) "s " else " ", quoted(extra),
             ", which x lacks", call. = FALSE)
    }
    match(wanted, given)
}

weight_vector <- function(w, n) {
    if (!is.numeric(w) || !is.null(dim(w))) {
        stop("w must be a numeric vector with one weight per point", call. = FALSE)
    }
    if (length(w) != n) {
        stop(sprintf("w has %.0f weight%s for %d point%s", length(w),
                     if (length(w) == 1) "" else "s", n, if (n == 1) "" else "s"),
             call. = FALSE)
    }
    as.double(w)
}

# The rows na.action keeps, as a matrix whose "na.action" attribute (if any) names the others.
na_rows <- function(points, weights, na.action) {
    na.action <- match.fun(na.action)
    # Named x, so that na.fail's error reads "Error in na.fail.default(x) : ...".
    x <- cbind(points, weights)
    dimnames(x) <- list(rownames(points), NULL)
    complete <- na.action(x)
    omitted <- attr(complete, "na.action")
    if (!is.matrix(complete) || ncol(complete) != ncol(x) ||
        nrow(complete) + length(omitted) != nrow(x)) {
        stop("na.action must return the rows of its argument, with the omitted ones in ",
             "its \"na.action\" attribute (as na.omit and na.exclude do)", call. = FALSE)
    }
    complete
}

# The ranks of the sample's own points (a double matrix, one point per row, with its weights),
# in this process or shared out among cores; rescale: by a power of two where the squared
# distances would leave the normal range (scale_exponent). One call of the library or spans
# of rows, with a check for an interrupt between spans in every process.
ranks_of <- function(points, weights, cores = 1, rescale = TRUE) {
    n <- nrow(points)
    p <- ncol(points)
    weights <- double_values(weights)
    if (rescale) points <- times_power_of_two(points, scale_exponent(points))
    if (n < 2 || p < 1 || identical(cores, 1) || identical(cores, 1L)) {
        ranks <- span_ranks(double_values(points), weights, n, p, c(0L, n))
        return(matrix(ranks, n, p, dimnames = dimnames(points)))
    }
    ranks_in_spans(points, weights, row_spans(n, worker_count(cores, n)), cores)
}

# The ranks of every span of rows, each computed where farm_out sends it, put together.
ranks_in_spans <- function(points, weights, spans, cores) {
    n <- nrow(points)
    p <- ncol(points)
    parts <- farm_out(spans, span_ranker(as.double(points), weights, n, p), cores)
    ranks <- put_together(parts, spans, p, function(rows) {
        sprintf("the ranks of rows %d to %d", rows[[1]], rows[[length(rows)]])
    })
    dimnames(ranks) <- dimnames(points)
    ranks
}

# The ranks at the query points: a row of NA at every point with an NA coordinate (it is not
# passed to the library), the others ranked against the sample in one call or in spans of
# rows, as ranks_of ranks the sample's own points; rescale: the sample and those query points
# by one power of two, chosen from both.
ranks_at <- function(points, weights, queries, cores = 1, rescale = TRUE) {
    ranks <- matrix(NA_real_, nrow(queries), ncol(queries), dimnames = dimnames(queries))
    # A count of the missing coordinates of each row, exact whatever rowSums adds in. NaN is
    # not missing here: it reaches the arithmetic, as in the sample.
    present <- which(rowSums(is.na(queries) & !is.nan(queries)) == 0)
    if (length(present) == 0) return(ranks)
    y <- queries[present, , drop = FALSE]
    m <- nrow(y)
    p <- ncol(y)
    weights <- double_values(weights)
    if (rescale) {
        e <- scale_exponent(points, y)
        points <- times_power_of_two(points, e)
        y <- times_power_of_two(y, e)
    }
    if (m < 2 || p < 1 || identical(cores, 1) || identical(cores, 1L)) {
        ranks[present, ] <- query_ranks(double_values(points), weights, nrow(points), p, y)
        return(ranks)
    }
    spans <- row_spans(m, worker_count(cores, m))
    ranks[present, ] <- ranks_at_in_spans(points, weights, y, spans, cores, present)
    ranks
}

# The ranks at the rows of y, cut into spans, each span ranked where farm_out sends it (with
# its rows of y alone), put together. rows_of_at: where y's rows were in at, for the error.
ranks_at_in_spans <- function(points, weights, y, spans, cores, rows_of_at = seq_len(nrow(y))) {
    slices <- lapply(spans, function(span) {
        y[span[[1]] + seq_len(span[[2]] - span[[1]]), , drop = FALSE]
    })
    ranker <- query_ranker(as.double(points), weights, nrow(points), ncol(points))
    parts <- farm_out(slices, ranker, cores)
    put_together(parts, spans, ncol(y), function(rows) {
        sprintf("the ranks at rows %d to %d of at", rows_of_at[[rows[[1]]]],
                rows_of_at[[rows[[length(rows)]]]])
    })
}

# The power of two 2^e by which the sample and the query points are multiplied before they
# are ranked, or 0 where the squares of their coordinate differences stay in binary64's normal
# range as they are. A power of two commutes with every rounding of the sequence as long as
# nothing overflows or goes subnormal: the difference, the squares and their sum scale by
# 2^e, 2^2e, 2^2e, the length by 2^e, and each quotient d / len, and so every term and rank,
# keeps its bits. Where the squares would overflow (a length of Inf: the pair adds nothing)
# or underflow (a length of 0: the pair adds its raw difference over S), the scaled sequence
# gives the ranks that the unscaled one would give if they did not.
#
# Two bounds decide, from the finite coordinates alone (Inf and NaN travel as before):
# - every distance is at most D = sqrt(sum over c of range_c^2), range_c the spread of
#   coordinate c over the sample and the query points together;
# - every non-zero coordinate difference is larger than 2^-53 times the smallest non-zero
#   magnitude v among the coordinates (two doubles differ by at least the spacing of the
#   smaller one, and by more than either when their signs differ or one is zero).
# If D <= 2^511 and v >= 2^-458, every square of a non-zero difference is normal and no sum
# of them can reach 2^1024: no scaling (the common case, which keeps wtdr_'s bits). Otherwise
# the factor brings D down or up to just below 2^510, so every difference and sum of squares
# stays finite and the smallest differences are as far above the subnormal range as one factor
# can put them; it is also kept low enough that no coordinate passes 2^1020. A sample whose
# differences span more than the normal range (a ratio of about 2^1000 between the largest
# and the smallest) cannot be brought wholly inside by one factor: its largest distances are
# kept finite (an overflowing difference would make its terms NaN), and differences far below
# the largest underflow as they would have without the scaling, or more so when the sample had
# to be scaled down.
scale_exponent <- function(points, queries = NULL) {
    if (ncol(points) == 0) return(0)
    spans <- coordinate_spans(points)
    if (!is.null(queries)) {
        other <- coordinate_spans(queries)
        spans <- rbind(high = pmax(spans["high", ], other["high", ]),
                       low = pmin(spans["low", ], other["low", ]),
                       largest = pmax(spans["largest", ], other["largest", ]),
                       smallest = pmin(spans["smallest", ], other["smallest", ]))
    }
    # Half of each coordinate's range: the halves cannot overflow, nor can their difference
    # (a column without finite values counts as one point).
    half_range <- pmax(spans["high", ] / 2 - spans["low", ] / 2, 0)
    widest <- max(half_range)
    if (widest == 0) return(0)
    reach <- 1 + log2(widest) + log2(sum((half_range / widest)^2)) / 2  # log2 of D
    too_far <- reach > 511
    if (!too_far && min(spans["smallest", ]) >= 2^-458) return(0)
    e <- min(510 - ceiling(reach), 1020 - ceiling(log2(max(spans["largest", ]))))
    if (too_far) e else max(e, 0)
}

# For every column of m: its largest and smallest finite value, and its largest and smallest
# non-zero finite magnitude (-Inf, Inf, 0 and Inf for a column without them).
coordinate_spans <- function(m) {
    vapply(seq_len(ncol(m)), function(c) {
        v <- m[, c]
        v <- v[is.finite(v)]
        magnitude <- abs(v[v != 0])
        c(high = max(-Inf, v), low = min(Inf, v), largest = max(0, magnitude),
          smallest = min(Inf, magnitude))
    }, c(high = 0, low = 0, largest = 0, smallest = 0))
}

# m with every finite value multiplied by 2^e, in factors of at most 2^1000 (2^e itself may
# not be a double): exact as long as no value overflows or goes subnormal, which
# scale_exponent sees to for the values that matter.
times_power_of_two <- function(m, e) {
    if (e == 0) return(m)
    finite <- is.finite(m)
    v <- m[finite]
    while (abs(e) > 1000) {
        step <- sign(e) * 1000
        v <- v * 2^step
        e <- e - step
    }
    m[finite] <- v * 2^e
    m
}

# The parts computed for the spans as the rows of one matrix of p columns, or a one-line error
# for the first span that was not computed; what(rows) says which ranks those rows hold.
put_together <- function(parts, spans, p, what) {
    ranks <- matrix(NA_real_, spans[[length(spans)]][[2]], p)
    for (i in seq_along(spans)) {
        rows <- spans[[i]][[1]] + seq_len(spans[[i]][[2]] - spans[[i]][[1]])
        part <- parts[[i]]
        if (!is.double(part) || length(part) != length(rows) * p) {
            stop(sprintf("%s were not computed: %s", what(rows), span_failure(part)),
                 call. = FALSE)
        }
        ranks[rows, ] <- part
    }
    ranks
}

# The processes that share rows: a cluster's workers, or cores, but never more than the rows
# (a process with no row would have nothing to do).
worker_count <- function(cores, rows) {
    if (inherits(cores, "cluster")) length(cores) else as.integer(min(cores, rows))
}

# cores: a whole number of at least 1, or a cluster made by the parallel package.
check_cores <- function(cores) {
    if (inherits(cores, "cluster")) return(invisible())
    if (!is.numeric(cores) || length(cores) != 1 || is.na(cores) || cores < 1 ||
        cores != round(cores) || cores > .Machine$integer.max) {
        stop("cores must be a whole number of at least 1, or a cluster made by ",
             "parallel::makeCluster", call. = FALSE)
    }
}

# The rows cut into about four spans per worker, as (first row - 1, last row) pairs: the
# half-open span, counted from 0, that wtdr_rows_ takes.
row_spans <- function(n, workers) {
    count <- min(n, 4 * workers)
    ends <- as.integer(round(seq_len(count) * (n / count)))
    begins <- c(0L, ends[-count])
    mapply(c, begins, ends, SIMPLIFY = FALSE)
}

# A function of a span alone, whose environment holds the sample and nothing else: a
# socket cluster is sent it (with the sample) once per worker. Where it runs, it calls
# span_ranks from this package's namespace, loading it there if need be (a worker that cannot
# says so: "there is no package called 'quenoril'").
span_ranker <- function(x, w, n, p) {
    rank_span <- function(span) asNamespace("quenoril")$span_ranks(x, w, n, p, span)
    environment(rank_span) <- list2env(list(x = x, w = w, n = n, p = p), parent = baseenv())
    rank_span
}

# The ranks of the rows of one span (first row - 1, last row) as a vector, column by column:
# wtdr_rows_'s, called on shorter spans with a check for an interrupt between them
# (src/init.c). NaN, NA and infinite values go to the arithmetic, which defines what they give.
# first, seconds: the first of those spans' rows and the time each later one aims at (NA: the
# routine's own rule), for the tests and the benchmark.
span_ranks <- function(x, w, n, p, span, first = NA_integer_, seconds = NA_real_) {
    .Call(C_ranks_of_rows, x, w, n, p, as.integer(span[[1]]), as.integer(span[[2]]),
          as.integer(first), as.double(seconds))
}

# As span_ranker, for the query points: a function of one slice of them (a matrix of their
# rows), whose environment holds the sample alone.
query_ranker <- function(x, w, n, p) {
    rank_slice <- function(y) asNamespace("quenoril")$query_ranks(x, w, n, p, y)
    environment(rank_slice) <- list2env(list(x = x, w = w, n = n, p = p), parent = baseenv())
    rank_slice
}

# The ranks at the rows of the matrix y (p columns) as a vector, column by column: wtdr_at_'s,
# in spans of y's rows with a check for an interrupt between them (src/init.c); first and
# seconds as for span_ranks.
query_ranks <- function(x, w, n, p, y, first = NA_integer_, seconds = NA_real_) {
    .Call(C_ranks_at_points, x, w, n, p, double_values(y), nrow(y), as.integer(first),
          as.double(seconds))
}

# The values of a matrix as the double vector the routines take: the matrix itself when it
# is one (.Call does not copy it), else a copy.
double_values <- function(m) if (is.double(m)) m else as.double(m)

# rank(piece) for every piece of the work (a span of the sample's rows, or a slice of the query
# points), in forked processes where the platform has them, else in a socket cluster of this
# call's own; or in the cluster given.
farm_out <- function(pieces, rank, cores) {
    if (inherits(cores, "cluster")) return(parallel::parLapply(cores, pieces, rank))
    processes <- min(cores, length(pieces))
    if (.Platform$OS.type == "unix") {
        return(parallel::mclapply(pieces, rank, mc.cores = processes))
    }
    cluster <- parallel::makePSOCKcluster(processes)
    on.exit(parallel::stopCluster(cluster))
    # The workers find the package where this session found it.
    libraries <- c(dirname(getNamespaceInfo("quenoril", "path")), .libPaths())
    parallel::clusterCall(cluster, use_libraries, libraries)
    parallel::parLapply(cluster, pieces, rank)
}

# Sets a worker's library paths. Its environment is base's, so that it reaches a worker that
# has not loaded this package as it is (.libPaths itself would arrive with a copy of its
# environment, and set that).
use_libraries <- function(paths) .libPaths(paths)
environment(use_libraries) <- baseenv()

# What mclapply left in place of a span's ranks: an error from the worker, or nothing when
# the worker died.
span_failure <- function(part) {
    if (inherits(part, "try-error")) return(trimws(as.character(part)))
    if (is.null(part)) return("its worker process ended without a result")
    "its worker returned something else"
}
