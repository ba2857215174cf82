# Without the package: the Quenoril module as it is, through .Fortran and .C.
#
# Users call the package (R CMD INSTALL R-package, then quenoril::spatial_ranks). This is the
# least a host needs to call the module itself: load it with dyn.load, pass doubles, integer
# counts and a result vector. The module is the file at QUENORIL_LIBRARY, else in
# build/release/bin under the working directory (the top of the source tree after a release
# build).

quenoril_module <- dyn.load(Sys.getenv("QUENORIL_LIBRARY", file.path("build", "release", "bin",
    if (.Platform$OS.type == "windows") "Quenoril.dll" else "libQuenoril.so")))

# The n-by-p ranks of x (a numeric matrix, one point per row) with weights w. .Fortran calls
# wtdr_ as the Fortran routine "wtdr" (R appends the underscore), .C by its own name; both
# give the same bits. NAOK = TRUE: NaN, NA and infinite values reach the arithmetic.
wtdr <- function(x, w, interface = c("Fortran", "C")) {
    call <- switch(match.arg(interface), Fortran = list(.Fortran, "wtdr"), C = list(.C, "wtdr_"))
    out <- call[[1]](call[[2]], x = as.double(x), w = as.double(w), n = as.integer(nrow(x)),
                     p = as.integer(ncol(x)), r = double(length(x)), NAOK = TRUE,
                     PACKAGE = quenoril_module[["name"]])
    matrix(out$r, nrow(x), ncol(x))
}
