# The most elements .C can pass in one vector.
max_elements <- .Machine$integer.max

spatial_ranks <- function(x, w = NULL, na.action = na.pass, cores = 1) {
    points <- point_matrix(x)
    n <- nrow(points)
    weights <- if (is.null(w)) rep(1, n) else weight_vector(w, n)
    check_cores(cores)

    # The weights travel with the points through na.action, as weights do in a model frame.
    complete <- na_rows(points, weights, na.action)
    omitted <- attr(complete, "na.action")
    if (is.null(omitted)) return(ranks_of(points, weights, cores))
    kept <- seq_len(n)[-omitted]
    ranks <- ranks_of(points[kept, , drop = FALSE], weights[kept], cores)
    if (inherits(omitted, "exclude")) return(naresid(omitted, ranks))
    attr(ranks, "na.action") <- omitted
    ranks
}

# x as a double matrix with its dimnames, or a one-line error.
point_matrix <- function(x) {
    if (is.data.frame(x)) {
        bad <- names(x)[!vapply(x, is_numeric_column, NA)]
        if (length(bad) > 0) {
            stop(sprintf("x: column%s %s %s not numeric",
                         if (length(bad) > 1) "s" else "",
                         paste(sQuote(bad, FALSE), collapse = ", "),
                         if (length(bad) > 1) "are" else "is"), call. = FALSE)
        }
        check_size(nrow(x), ncol(x))
        points <- matrix(as.double(unlist(x, use.names = FALSE)), nrow(x), ncol(x))
        # Automatic row names (1, 2, ...) are not kept, as as.matrix does.
        rows <- if (.row_names_info(x) > 0) row.names(x) else NULL
        dimnames(points) <- list(rows, names(x))
        return(points)
    }
    if (!is.matrix(x) || !is.numeric(x)) {
        stop("x must be a numeric matrix or a data frame of numeric columns, one point per row",
             call. = FALSE)
    }
    check_size(nrow(x), ncol(x))
    storage.mode(x) <- "double"
    attributes(x) <- list(dim = dim(x), dimnames = dimnames(x))
    x
}

# Integer and double columns; not logical, character, complex, factors, dates or matrices.
is_numeric_column <- function(column) is.numeric(column) && is.null(dim(column))

check_size <- function(n, p) {
    if (as.double(n) * p > max_elements) {
        stop(sprintf("x has %.0f x %.0f elements: at most 2^31 - 1 can be passed to the library",
                     n, p), call. = FALSE)
    }
}

weight_vector <- function(w, n) {
    if (!is.numeric(w) || !is.null(dim(w))) {
        stop("w must be a numeric vector with one weight per point", call. = FALSE)
    }
    if (length(w) != n) {
        stop(sprintf("w has %.0f weights for %d points", length(w), n), call. = FALSE)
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

ranks_of <- function(points, weights, cores = 1) {
    n <- nrow(points)
    p <- ncol(points)
    if (n < 2 || p < 1 || identical(cores, 1) || identical(cores, 1L)) {
        # NAOK: NaN, NA and infinite values go to the arithmetic, which defines what they give.
        out <- .C(C_wtdr_, x = as.double(points), w = weights, n = n, p = p,
                  r = double(n * p), NAOK = TRUE)
        return(matrix(out$r, n, p, dimnames = dimnames(points)))
    }
    workers <- if (inherits(cores, "cluster")) length(cores) else as.integer(cores)
    ranks_in_spans(points, weights, row_spans(n, workers), cores)
}

# The ranks of every span of rows, each computed where farm_out sends it, put together.
ranks_in_spans <- function(points, weights, spans, cores) {
    n <- nrow(points)
    p <- ncol(points)
    parts <- farm_out(spans, span_ranker(as.double(points), weights, n, p), cores)
    ranks <- matrix(NA_real_, n, p, dimnames = dimnames(points))
    for (i in seq_along(spans)) {
        rows <- spans[[i]][[1]] + seq_len(spans[[i]][[2]] - spans[[i]][[1]])
        part <- parts[[i]]
        if (!is.double(part) || length(part) != length(rows) * p) {
            stop(sprintf("the ranks of rows %d to %d were not computed: %s", rows[[1]],
                         rows[[length(rows)]], span_failure(part)), call. = FALSE)
        }
        ranks[rows, ] <- part
    }
    ranks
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
    count <- min(n, 4L * workers)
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

# The ranks of the rows of one span (first row - 1, last row), by the registered routine.
span_ranks <- function(x, w, n, p, span) {
    .C(C_wtdr_rows_, x = x, w = w, n = n, p = p, row_begin = span[[1]], row_end = span[[2]],
       r = double((span[[2]] - span[[1]]) * p), NAOK = TRUE)$r
}

# Forked processes where the platform has them, else a socket cluster of this call's own;
# or the cluster given.
farm_out <- function(spans, rank_span, cores) {
    if (inherits(cores, "cluster")) return(parallel::parLapply(cores, spans, rank_span))
    if (.Platform$OS.type == "unix") {
        return(parallel::mclapply(spans, rank_span, mc.cores = cores))
    }
    cluster <- parallel::makePSOCKcluster(cores)
    on.exit(parallel::stopCluster(cluster))
    # The workers find the package where this session found it.
    libraries <- c(dirname(getNamespaceInfo("quenoril", "path")), .libPaths())
    parallel::clusterCall(cluster, use_libraries, libraries)
    parallel::parLapply(cluster, spans, rank_span)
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
