# Classification by spatial depth: the maximum-depth classifier, its depths at new points
# (the DD-space), and the DD-plot of two samples.

depth_classifier <- function(x, g, shape = NULL) {
    points <- point_matrix(x)
    check_shape(shape)
    if (is.null(g) || !is.null(dim(g)) || length(g) != nrow(points)) {
        stop(sprintf("g must be a factor or vector with one class per point: %d for %d points",
                     length(g), nrow(points)), call. = FALSE)
    }
    if (anyNA(points) || anyNA(g)) {
        stop("x and g must have no missing values: drop those points first (for example ",
             "with complete.cases)", call. = FALSE)
    }
    g <- as.factor(g)
    empty <- levels(g)[tabulate(g, nlevels(g)) == 0]
    if (length(empty) > 0) {
        warning("class", if (length(empty) > 1) "es " else " ",
                paste(sQuote(empty, FALSE), collapse = ", "),
                " of g ha", if (length(empty) > 1) "ve" else "s", " no points and cannot be ",
                "predicted: left out", call. = FALSE)
        g <- droplevels(g)
    }
    if (nlevels(g) < 2) {
        stop("g must have at least two classes to choose from", call. = FALSE)
    }
    rownames(points) <- NULL
    structure(list(x = points, g = g, shape = shape, shapes = class_shapes(points, g, shape),
                   call = match.call()),
              class = "quenoril_depth_classifier")
}

# The shape each class's depths are taken in, one per level: NULL for none, the given matrix
# (checked once) for every class, or for "inner" each class's own rank shape, learnt here.
class_shapes <- function(points, g, shape) {
    if (is.null(shape)) return(NULL)
    if (!identical(shape, "inner")) {
        shape <- named_shape(shape_matrix(shape, ncol(points)), points)
        shapes <- rep(list(shape), nlevels(g))
        names(shapes) <- levels(g)
        return(shapes)
    }
    counts <- tabulate(g, nlevels(g))
    few <- levels(g)[counts <= ncol(points)]
    if (length(few) > 0) {
        stop(sprintf("shape = \"inner\" needs more points than coordinates (%d) in every class: %s",
                     ncol(points), paste(sQuote(few, FALSE), collapse = ", ")), call. = FALSE)
    }
    shapes <- lapply(levels(g), function(level) rank_shape(points[g == level, , drop = FALSE]))
    names(shapes) <- levels(g)
    shapes
}

print.quenoril_depth_classifier <- function(x, ...) {
    cat("Maximum-depth classifier (spatial depth)\n")
    cat("Call: ", paste(deparse(x$call), collapse = "\n"), "\n", sep = "")
    counts <- c(table(x$g))
    cat(sprintf("%d classes, %d points in %d coordinates%s\n", length(counts), length(x$g),
                ncol(x$x), if (is.null(colnames(x$x))) "" else
                    paste0(" (", paste(colnames(x$x), collapse = ", "), ")")))
    shape <- if (is.null(x$shape)) "none (the coordinates as they are)" else
        if (identical(x$shape, "inner")) "each class's own rank shape (\"inner\")" else
        "the matrix given, for every class"
    cat("Shape: ", shape, "\n", sep = "")
    cat("Points per class:\n")
    print(counts, ...)
    invisible(x)
}

predict.quenoril_depth_classifier <- function(object, newdata, type = c("class", "depth"),
                                              ...) {
    type <- match.arg(type)
    if (missing(newdata)) newdata <- object$x
    depth <- class_depths(object$x, object$g, newdata, object$shapes)
    if (type == "depth") return(depth)
    # The first of the deepest classes, in the order of the levels; NA where a depth is NA.
    deepest <- max.col(depth, ties.method = "first")
    deepest[rowSums(is.na(depth)) > 0] <- NA
    classes <- factor(levels(object$g)[deepest], levels = levels(object$g))
    names(classes) <- rownames(depth)
    classes
}

# The depth of every point of at in the sample of each class of g: one column per level,
# one row per point, named by at's row names. A data frame's columns named as x's are taken
# (so that newdata may carry others, such as the classes); else at is taken as spatial_depth
# takes it. shapes: NULL, or one shape per level, in which that class's depths are taken.
class_depths <- function(points, g, at, shapes = NULL) {
    wanted <- colnames(points)
    if (is.data.frame(at) && !is.null(wanted) && all(wanted %in% names(at))) {
        at <- at[wanted]
    }
    queries <- query_matrix(at, points)
    depth <- matrix(NA_real_, nrow(queries), nlevels(g),
                    dimnames = list(rownames(queries), levels(g)))
    for (k in seq_len(nlevels(g))) {
        depth[, k] <- spatial_depth(points[g == levels(g)[[k]], , drop = FALSE], at = queries,
                                    shape = shapes[[k]])
    }
    depth
}

dd_plot <- function(x, y, shape = NULL, ...) {
    labels <- c(deparse(substitute(x), width.cutoff = 40L)[[1]],
                deparse(substitute(y), width.cutoff = 40L)[[1]])
    if (labels[[1]] == labels[[2]]) labels <- c("x", "y")
    x <- point_matrix(x)
    y <- point_matrix(y, "y")
    check_shape(shape)
    both <- rbind(x, query_matrix(y, x))
    depths <- data.frame(
        sample = factor(rep(labels, c(nrow(x), nrow(y))), levels = unique(labels)),
        depth_x = unname(spatial_depth(x, at = both, shape = shape)),
        depth_y = unname(spatial_depth(y, at = both, shape = shape)))
    colours <- c("#1f4e79", "#c0392b")
    # The same range on both axes, so that the diagonal is the line of equal depths.
    deepest <- max(c(depths$depth_x, depths$depth_y, 0.05), na.rm = TRUE)
    arguments <- list(
        x = depths$depth_x, y = depths$depth_y, xlim = c(0, deepest), ylim = c(0, deepest),
        pch = c(1, 2)[as.integer(depths$sample)], col = colours[as.integer(depths$sample)],
        xlab = paste("depth in", labels[[1]]), ylab = paste("depth in", labels[[2]]),
        main = "DD-plot")
    given <- list(...)
    arguments[names(given)] <- given
    do.call(plot, arguments)
    abline(0, 1, col = "grey50", lty = 2)
    legend("topright", legend = levels(depths$sample), pch = c(1, 2), col = colours, bty = "n")
    invisible(depths)
}
