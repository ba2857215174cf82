# The most elements .C can pass in one vector.
max_elements <- .Machine$integer.max

spatial_ranks <- function(x, w = NULL, na.action = na.pass) {
    points <- point_matrix(x)
    n <- nrow(points)
    weights <- if (is.null(w)) rep(1, n) else weight_vector(w, n)

    # The weights travel with the points through na.action, as weights do in a model frame.
    complete <- na_rows(points, weights, na.action)
    omitted <- attr(complete, "na.action")
    kept <- if (is.null(omitted)) seq_len(n) else seq_len(n)[-omitted]
    ranks <- ranks_of(points[kept, , drop = FALSE], weights[kept])
    if (is.null(omitted)) return(ranks)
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

ranks_of <- function(points, weights) {
    n <- nrow(points)
    p <- ncol(points)
    # NAOK: NaN, NA and infinite values go to the arithmetic, which defines what they give.
    out <- .C(C_wtdr_, x = as.double(points), w = weights, n = n, p = p,
              r = double(n * p), NAOK = TRUE)
    matrix(out$r, n, p, dimnames = dimnames(points))
}
