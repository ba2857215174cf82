# Weighted spatial ranks from R: the Quenoril module through .Fortran and .C.
#
#     source("examples/r/quenoril.R")
#     r <- spatial_ranks(rbind(c(0, 0), c(3, 4)), w = c(1, 3))
#
# Sourcing this file loads the module from the path in the QUENORIL_LIBRARY environment
# variable, or else from build/release/bin under the working directory (the top of the source
# tree after a release build). quenoril_load(path) loads another copy.

quenoril_env <- new.env()

quenoril_module_file <- function() {
    sysname <- Sys.info()[["sysname"]]
    if (sysname == "Windows") "Quenoril.dll"
    else if (sysname == "Darwin") "libQuenoril.dylib"
    else "libQuenoril.so"
}

quenoril_load <- function(path = Sys.getenv("QUENORIL_LIBRARY",
                                             file.path("build", "release", "bin",
                                                       quenoril_module_file()))) {
    if (!file.exists(path)) {
        stop("cannot find the Quenoril module at '", path,
             "': build it, or set QUENORIL_LIBRARY to its path", call. = FALSE)
    }
    dll <- dyn.load(path)
    name <- dll[["name"]]
    # wtdr_ under its own name for .C, and as the Fortran routine "wtdr" for .Fortran, which
    # appends the underscore.
    if (!is.loaded("wtdr_", PACKAGE = name) ||
        !is.loaded("wtdr", PACKAGE = name, type = "Fortran")) {
        stop("'", path, "' does not export wtdr_", call. = FALSE)
    }
    quenoril_env$module <- name
    invisible(dll)
}

# x: numeric matrix, one point per row. w: one weight per point. interface: the foreign
# function interface that calls the module (both give the same bits). Returns the n-by-p
# matrix of ranks, with the dimnames of x.
spatial_ranks <- function(x, w = rep(1, nrow(x)), interface = c("Fortran", "C")) {
    interface <- match.arg(interface)
    if (!is.matrix(x) || !is.numeric(x)) {
        stop("x must be a numeric matrix with one point per row", call. = FALSE)
    }
    n <- nrow(x)
    p <- ncol(x)
    if (!is.numeric(w) || !is.null(dim(w))) {
        stop("w must be a numeric vector of weights", call. = FALSE)
    }
    if (length(w) != n) {
        stop(sprintf("w has %.0f weights for %d points", length(w), n), call. = FALSE)
    }
    # n and p are R integers, so within the 32-bit range; .C and .Fortran also refuse
    # vectors longer than that.
    if (as.double(n) * p > .Machine$integer.max) {
        stop(sprintf("x has %d x %d elements: at most 2^31 - 1 can be passed to the module",
                     n, p), call. = FALSE)
    }
    # NAOK = TRUE: NaN, NA and infinite values go through to the arithmetic, which defines
    # what they give.
    labels <- dimnames(x)
    x <- as.double(x)
    w <- as.double(w)
    out <- if (interface == "Fortran") {
        .Fortran("wtdr", x = x, w = w, n = as.integer(n), p = as.integer(p),
                 r = double(n * p), NAOK = TRUE, PACKAGE = quenoril_env$module)
    } else {
        .C("wtdr_", x = x, w = w, n = as.integer(n), p = as.integer(p),
           r = double(n * p), NAOK = TRUE, PACKAGE = quenoril_env$module)
    }
    matrix(out$r, nrow = n, ncol = p, dimnames = labels)
}

quenoril_load()
